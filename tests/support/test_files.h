// Files and folders for tests: a temporary folder removed at the end, and whole-file
// reads and writes.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace test_support {

// A new empty folder below the system's temporary folder, removed with its content when
// the object goes.
class TempDir {
 public:
  TempDir();
  // The same below `base` (made when missing).
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `relative` below the folder, as text.
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

// A new empty folder below the build folder, for files the program judges by who can
// change the folders above them: the system's temporary folder can be written by anyone.
TempDir BuildFolderTempDir();

std::string ReadFile(const std::filesystem::path& path);
// Every regular file below `folder`, by its path relative to it ('/' between names), with its bytes.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder);
// Writes the bytes, creating missing parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// For the file-system cases: a FIFO, the owner of a symbolic link itself (not of its
// target; needs root for another user), and whether the tests run as root.
void MakeFifo(const std::filesystem::path& path);
bool SetLinkOwner(const std::filesystem::path& link, unsigned uid, unsigned gid);
bool RunningAsRoot();

// A file of the source tree (tests/e2e/expected/..., samples/...).
std::filesystem::path SourcePath(const std::string& relative);

// The bytes an end-to-end test expects, kept in tests/e2e/expected/<relative>.
std::string Expected(const std::string& relative);

// The folder of real disc files and established tools' readings of them (tests/corpus).
// Throws when it is missing, which fails the test: every clone carries it.
std::filesystem::path CorpusPath();

}  // namespace test_support
