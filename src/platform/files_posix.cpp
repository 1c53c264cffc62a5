// Files and folders by name on POSIX systems.
#include <dirent.h>
#include <fnmatch.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"

namespace platform {

const char kPathSeparator = '/';

bool IsDrivePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

namespace {

// Field 5 of a line of /proc/self/mountinfo, the mount point, with the kernel's octal
// escapes ("\040" for a space, "\011", "\012", "\134") decoded.
std::string MountPointField(const std::string& line) {
  size_t start = 0;
  for (int field = 1; field < 5; ++field) {
    start = line.find(' ', start);
    if (start == std::string::npos) return std::string();
    ++start;
  }
  const std::string escaped = line.substr(start, line.find(' ', start) - start);
  std::string decoded;
  for (size_t i = 0; i < escaped.size(); ++i) {
    const auto octal = [&](size_t k) { return escaped[k] >= '0' && escaped[k] <= '7'; };
    if (escaped[i] == '\\' && i + 3 < escaped.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      decoded +=
          static_cast<char>(((escaped[i + 1] - '0') << 6) | ((escaped[i + 2] - '0') << 3) | (escaped[i + 3] - '0'));
      i += 3;
    } else {
      decoded += escaped[i];
    }
  }
  return decoded;
}

// True when the folder is listed as a mount point in /proc/self/mountinfo (bind mounts
// included); nullopt when the list cannot be read.
std::optional<bool> ListedAsMountPoint(const std::string& folder) {
  std::ifstream mountinfo("/proc/self/mountinfo");
  if (!mountinfo) return std::nullopt;
  std::string line;
  while (std::getline(mountinfo, line)) {
    if (MountPointField(line) == folder) return true;
  }
  return false;
}

}  // namespace

bool IsDriveRoot(const std::string& normalised_path) {
  if (normalised_path == "/") return true;
  struct stat self {};
  struct stat parent {};
  if (stat(normalised_path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  // A mount point as the system lists it, so a bind mount of a disc folder (on the same
  // device as its parent) counts. The path must name it as the list does: "//", a
  // symbolic link or "." and ".." are taken by the device rule alone.
  if (normalised_path.size() > 1 && normalised_path.back() == '/') {
    const std::string folder = normalised_path.substr(0, normalised_path.size() - 1);
    if (folder.back() != '/' && ListedAsMountPoint(folder).value_or(false)) return true;
  }
  // And a folder on another device than its parent, also when the list is unreadable.
  if (stat((normalised_path + "..").c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev;
}

std::string AbsolutePath(const std::string& path) {
  if (IsDrivePath(path)) return path;
  std::string folder(PATH_MAX, '\0');
  if (getcwd(folder.data(), folder.size()) == nullptr) return path;
  folder.resize(std::strlen(folder.c_str()));
  if (folder.back() != '/') folder += '/';
  return path.empty() || path == "." ? folder : folder + path;
}

PathFacts InspectPath(const std::string& path) {
  PathFacts facts;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      facts.kind = PathFacts::Kind::kOther;
      facts.unreadable = std::strerror(errno);
    }
    return facts;
  }
  if (S_ISDIR(st.st_mode)) {
    facts.kind = PathFacts::Kind::kFolder;
  } else if (S_ISREG(st.st_mode)) {
    facts.kind = PathFacts::Kind::kFile;
  } else if (S_ISBLK(st.st_mode)) {
    facts.kind = PathFacts::Kind::kDevice;
    if (const group* owner = getgrgid(st.st_gid)) facts.group = owner->gr_name;
  } else {
    facts.kind = PathFacts::Kind::kOther;
    facts.unreadable = "neither a folder, a file nor a disc drive";
    return facts;
  }
  const int wanted = facts.kind == PathFacts::Kind::kFolder ? R_OK | X_OK : R_OK;
  if (access(path.c_str(), wanted) != 0) facts.unreadable = std::strerror(errno);
  return facts;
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
