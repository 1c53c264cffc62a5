// A path walked one name at a time, as the kernel walks it, with every symbolic link on
// the way shown before it is followed (POSIX systems; for src/platform/ only): the output
// files' link rule and the trust check of libraries are both judged on such a walk. The
// output files' walk goes from folder descriptor to folder descriptor and ends holding
// the last folder open, so what was judged is what is used.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The target of a symbolic link; empty when it cannot be read.
std::string ReadLink(const std::string& path);

// Puts the names of `path` on a stack of names still to walk, the first one on top.
void PushNames(const std::string& path, std::vector<std::string>& names);

// Walks a path one name at a time, following every symbolic link on the way, and asks
// `allow(folder, entry)` about each entry it meets (the folder it starts from, "/" or the
// current one, and each link target's root too: with itself as the folder); a link is
// shown as a link, before it is followed. Returns the path with every link resolved, or
// nullopt when `allow` refuses, a name on the way is missing or no folder, or the links
// do not end. The last name may be missing when `last_may_be_missing`.
template <typename Allow>
std::optional<std::string> WalkPath(const std::string& path, bool last_may_be_missing, Allow allow) {
  constexpr int kMostLinks = 40;
  std::vector<std::string> names;
  PushNames(path, names);
  std::string walked = !path.empty() && path.front() == '/' ? "/" : "";  // "" is the current folder
  struct stat folder {};
  const auto start_at = [&](const std::string& start) {
    walked = start;
    return stat(start.empty() ? "." : start.c_str(), &folder) == 0 && allow(folder, folder);
  };
  if (!start_at(walked)) return std::nullopt;
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    std::string next = walked;
    if (!next.empty() && next.back() != '/') next += '/';
    next += name;
    struct stat entry {};
    if (lstat(next.c_str(), &entry) != 0) {
      if (names.empty() && last_may_be_missing && errno == ENOENT) return next;
      return std::nullopt;
    }
    if (!allow(folder, entry)) return std::nullopt;
    if (S_ISLNK(entry.st_mode)) {
      const std::string target = ReadLink(next);
      if (target.empty() || ++links > kMostLinks) return std::nullopt;
      PushNames(target, names);
      if (target.front() == '/' && !start_at("/")) return std::nullopt;
      continue;
    }
    walked = next;
    if (names.empty()) break;
    if (!S_ISDIR(entry.st_mode)) return std::nullopt;
    folder = entry;
  }
  return walked.empty() ? std::string(".") : walked;
}

// Where a walk to the last name of a path ended.
struct FolderWalk {
  // The folder that holds the last name, open for looking names up in (O_PATH; the
  // caller closes it); -1 when the walk stopped on the way.
  int folder = -1;
  // That folder's path as walked, symbolic links resolved ("" is the current folder),
  // and the last name in it; when the walk stopped, the folder and the name it stopped at.
  std::string folder_path;
  std::string name;
  bool followed_link = false;  // a symbolic link was followed on the way
  bool exists = false;         // the last name is there, and `entry` is its status
  struct stat entry {};
  int error = 0;  // why the walk stopped: an errno value, or 0 when `allow` refused the entry
};

// The path of `name` in `folder` ("" being the current folder).
std::string PathIn(const std::string& folder, const std::string& name);

// Walks a path one name at a time from folder descriptors, as WalkPath does, and holds
// the folder of the last name open. Every entry is opened itself (never through a link)
// and judged by `allow(folder, entry)` on that open entry; a symbolic link is read from
// the same open entry and then followed by the walk. The last name may be missing (a new
// file) and may be of any kind.
FolderWalk WalkToLastFolder(const std::string& path,
                            bool (*allow)(const struct stat& folder, const struct stat& entry));

}  // namespace platform
