/*
 * Creates uniquely named scratch folders that delete themselves, and reads and writes whole files
 * in binary. It also lists a tree's regular files with their bytes and builds paths into the
 * source tree and corpus from the build's configured folders.
 */
#include "support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

TempDir::TempDir(const fs::path& base) {
  // The counter is shared by all threads and instances, so with the process id in the name each
  // folder gets a fresh suffix, such as tessella-1234-0 and then tessella-1234-1.
  static std::atomic<int> counter{0};
  fs::create_directories(base);
  for (;;) {
    fs::path candidate = base / ("tessella-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // create_directory returns false when the name already exists, which moves on to the next
    // number; other failures throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir BuildFolderTempDir() { return TempDir(fs::path(TESSELLA_BUILD_DIR) / "test-folders"); }

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void MakeFifo(const fs::path& path) {
  if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make FIFO " + path.string());
}

bool SetLinkOwner(const fs::path& link, unsigned uid, unsigned gid) {
  // lchown changes the owner of the link itself and does not follow it to its target.
  return lchown(link.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) == 0;
}

bool RunningAsRoot() { return geteuid() == 0; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path());
  }
  return files;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // This one check covers both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

fs::path SourcePath(const std::string& relative) { return fs::path(TESSELLA_SOURCE_DIR) / relative; }

std::string Expected(const std::string& relative) { return ReadFile(SourcePath("tests/e2e/expected/" + relative)); }

fs::path CorpusPath() {
  fs::path corpus(TESSELLA_CORPUS_DIR);
  if (!fs::is_directory(corpus / "files"))
    throw std::runtime_error("no corpus of real disc files at " + corpus.string());
  return corpus;
}

}  // namespace test_support
