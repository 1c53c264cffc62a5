// Files and folders by name on POSIX systems.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/files.h"

namespace platform {

const char kPathSeparator = '/';

bool IsDrivePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool IsDriveRoot(const std::string& normalised_path) {
  if (normalised_path == "/") return true;
  struct stat self {};
  struct stat parent {};
  if (stat(normalised_path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  if (stat((normalised_path + "..").c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Walks the entries matching a pattern until `visit` returns false.
template <typename Visit>
void ForEachEntry(const std::string& pattern, Visit visit) {
  size_t slash = pattern.rfind('/');
  std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (fnmatch(mask.c_str(), name, FNM_CASEFOLD) == 0 && !visit(name)) break;
  }
  closedir(dir);
}

}  // namespace

std::vector<std::string> FindEntries(const std::string& pattern) {
  std::vector<std::string> names;
  ForEachEntry(pattern, [&names](const char* name) {
    names.emplace_back(name);
    return true;
  });
  return names;
}

bool PatternMatchesAny(const std::string& pattern) {
  bool found = false;
  ForEachEntry(pattern, [&found](const char*) {
    found = true;
    return false;
  });
  return found;
}

}  // namespace platform
