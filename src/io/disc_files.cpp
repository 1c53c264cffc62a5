/*
 * Puts DiscFiles on the file system: each method converts the program's UTF-8 path to the system
 * code page before the platform call, and FindEntries turns the names found back into UTF-8, so
 * callers only ever see UTF-8.
 */
#include "io/disc_files.h"

#include "common/text.h"
#include "platform/files.h"

namespace io {

namespace {

using common::SystemNameToUtf8;
using common::Utf8ToSystem;

class FileSystemFiles final : public DiscFiles {
 public:
  bool IsDriveRoot(const std::string& normalised_path) const override {
    return platform::IsDriveRoot(Utf8ToSystem(normalised_path));
  }

  bool FileExists(const std::string& path) const override { return platform::FileExists(Utf8ToSystem(path)); }

  std::vector<std::string> FindEntries(const std::string& pattern) const override {
    std::vector<std::string> names = platform::FindEntries(Utf8ToSystem(pattern));
    for (std::string& name : names) name = SystemNameToUtf8(name);
    return names;
  }

  bool MatchesAny(const std::string& pattern) const override {
    return platform::PatternMatchesAny(Utf8ToSystem(pattern));
  }

  // The path is passed on in UTF-8 because FileImage::Load does its own conversion.
  FileImage Load(const std::string& path) const override { return FileImage::Load(path); }
};

}  // namespace

const DiscFiles& FileSystem() {
  // Built on the first call and shared for the rest of the run; it holds no state.
  static const FileSystemFiles file_system;
  return file_system;
}

}  // namespace io
