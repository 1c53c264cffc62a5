// The names and links of a walked path (POSIX systems).
#include "platform/path_walk_posix.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::string ReadLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(path.c_str(), target.data(), target.size());
  // A target that fills the whole 4096-byte buffer may have been cut short, so it counts as
  // unreadable, the same as an error or an empty target.
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::string();
  target.resize(static_cast<std::size_t>(n));
  return target;
}

void PushNames(const std::string& path, std::vector<std::string>& names) {
  std::vector<std::string> in_order;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Empty pieces from a leading, doubled or trailing slash are dropped, so "/a//b/" gives "a"
    // and "b".
    if (end > start) in_order.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  // The names are appended in reverse so that the first one sits at the back: for "a/b" the stack
  // is {b, a}, and pop_back takes "a" first.
  names.insert(names.end(), in_order.rbegin(), in_order.rend());
}

namespace {

// The target of the symbolic link open as `link` (O_PATH | O_NOFOLLOW); empty when it
// cannot be read.
std::string ReadOpenLink(int link) {
  std::string target(4096, '\0');
  // With an empty name, readlinkat reads the link the descriptor itself refers to, so nothing is
  // looked up again by name.
  const ssize_t n = readlinkat(link, "", target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::string();
  target.resize(static_cast<std::size_t>(n));
  return target;
}

// The folder above `folder`, as a path: a name taken off, or ".." added where none is left.
std::string ParentOf(const std::string& folder) {
  if (folder == "/") return folder;
  const std::size_t slash = folder.rfind('/');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  // The parent of "" or of a path ending in ".." can only be written by adding "..": "" gives
  // "..", and ".." gives "../..".
  if (folder.empty() || last == "..") return PathIn(folder, "..");
  // A single name such as "a" has the current folder "" as its parent, and "/a" has "/".
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : folder.substr(0, slash);
}

// Opens an entry itself, a symbolic link as a link, without reading or following it.
int OpenEntry(int folder, const std::string& name) {
  return openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

std::string PathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

FolderWalk WalkToLastFolder(const std::string& path,
                            bool (*allow)(const struct stat& folder, const struct stat& entry)) {
  constexpr int kMostLinks = 40;
  FolderWalk walk;
  std::vector<std::string> names;
  PushNames(path, names);
  // An empty path walks to the start folder itself, with "." as its last name.
  if (names.empty()) names.emplace_back(".");  // the start folder itself
  int folder = -1;
  struct stat folder_status {};
  const auto stop = [&](int error) {
    if (folder >= 0) close(folder);
    walk.folder = -1;
    walk.error = error;
    return walk;
  };
  // Starts (again) from "/" or the current folder ("").
  const auto start_at = [&](const std::string& start) {
    if (folder >= 0) close(folder);
    walk.folder_path = start;
    folder = open(start.empty() ? "." : start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || fstat(folder, &folder_status) != 0) return errno;
    // The error code is -1 to go on, 0 when `allow` refused, or a positive errno; each caller
    // stops on any value of 0 or more.
    return allow(folder_status, folder_status) ? -1 : 0;
  };
  if (const int error = start_at(!path.empty() && path.front() == '/' ? "/" : ""); error >= 0) return stop(error);
  int links = 0;
  while (!names.empty()) {
    walk.name = std::move(names.back());
    names.pop_back();
    const bool last = names.empty();
    // A "." in the middle is skipped, but a last "." is opened so that the start folder's status
    // is recorded.
    if (walk.name == "." && !last) continue;
    const int entry = OpenEntry(folder, walk.name);
    if (entry < 0) {
      // A missing name is allowed only at the end, where it means a new file with `exists` false;
      // any other failure stops the walk.
      if (!last || errno != ENOENT) return stop(errno);
      break;  // a new file
    }
    struct stat status {};
    const bool judged = fstat(entry, &status) == 0;
    const int error = judged ? 0 : errno;
    if (!judged || !allow(folder_status, status)) {
      close(entry);
      return stop(error);
    }
    if (S_ISLNK(status.st_mode)) {
      const std::string target = ReadOpenLink(entry);
      close(entry);
      // The link count is kept for the whole walk, so a chain of links is limited in total, not
      // per link.
      if (target.empty()) return stop(EINVAL);
      if (++links > kMostLinks) return stop(ELOOP);
      walk.followed_link = true;
      PushNames(target, names);
      // An absolute target restarts from "/", which `allow` judges again; a relative target goes
      // on in the folder the link was found in.
      if (target.front() == '/') {
        if (const int start_error = start_at("/"); start_error >= 0) return stop(start_error);
      }
      // A target of "/" pushes no names, so "." is added and the walk ends at the root.
      if (names.empty()) names.emplace_back(".");
      continue;
    }
    if (last) {
      close(entry);
      walk.exists = true;
      walk.entry = status;
      break;
    }
    if (!S_ISDIR(status.st_mode)) {
      close(entry);
      return stop(ENOTDIR);
    }
    // The held descriptor is swapped for the entry just judged, so the next lookup uses exactly
    // that folder.
    close(folder);
    folder = entry;
    folder_status = status;
    walk.folder_path = walk.name == ".." ? ParentOf(walk.folder_path) : PathIn(walk.folder_path, walk.name);
  }
  // The caller becomes the owner of this descriptor and must close it.
  walk.folder = folder;
  return walk;
}

}  // namespace platform
