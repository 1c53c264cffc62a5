// The target of an output name on POSIX systems: symbolic links followed as Linux's
// protected_symlinks allows, the old file's owner and mode kept, renameat(2) into place
// within the folder held open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file_io.h"
#include "platform/path_walk_posix.h"

namespace platform {

namespace {

// Symbolic links are followed, in the folders of the path as at its end, to a target
// that need not exist yet, except where a link may not be followed. In a world-writable
// sticky folder (such as /tmp) only a link of the user's own or of the folder's owner is
// followed, the rule Linux applies with protected_symlinks, so no one can point another
// user's export at a file of that user's.
bool MayFollow(const struct stat& folder, const struct stat& entry) {
  const bool shared_sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !S_ISLNK(entry.st_mode) || !shared_sticky || entry.st_uid == geteuid() || entry.st_uid == folder.st_uid;
}

int HeldFolder(const OutputTarget& target) { return static_cast<int>(target.folder_handle.get()); }

}  // namespace

// The path is walked from folder to folder by descriptor, and every later step works in
// the last folder's descriptor: once judged, no folder on the way can be swapped for a
// link that leads elsewhere.
std::optional<OutputTarget> FindOutputTarget(const std::string& path, std::string& refusal) {
  const FolderWalk walk = WalkToLastFolder(path, MayFollow);
  const std::string folder = walk.folder_path.empty() ? std::string(".") : walk.folder_path;
  if (walk.folder < 0) {
    const std::string at = PathIn(walk.folder_path, walk.name);
    refusal = walk.error == 0 ? "the link " + at + " in the shared sticky folder " + folder + " belongs to another user"
                              : ErrorText(walk.error) + " (at " + at + ")";
    return std::nullopt;
  }
  OutputTarget target;
  target.folder_handle = OwnedHandle(walk.folder);
  target.path = walk.followed_link ? PathIn(walk.folder_path, walk.name) : path;
  target.folder =
      walk.folder_path.empty() || walk.folder_path.back() == '/' ? walk.folder_path : walk.folder_path + "/";
  target.name = walk.name;
  target.exists = walk.exists;
  if (!target.exists) return target;
  target.regular = S_ISREG(walk.entry.st_mode);
  target.is_folder = S_ISDIR(walk.entry.st_mode);
  target.writable = faccessat(walk.folder, walk.name.c_str(), W_OK, AT_EACCESS) == 0;
  if (!target.writable) target.write_denied = LastErrorText();
  target.owner = walk.entry.st_uid;
  target.group = walk.entry.st_gid;
  target.mode = walk.entry.st_mode;
  return target;
}

// The old file's owner where allowed (its group at least), then its permission bits
// without setuid, setgid and sticky: a chapter file is no program, and whoever made the
// old one could have set them to be handed our rights.
bool TakeOverOwnerAndMode(FileHandle file, const OutputTarget& target) {
  const int fd = static_cast<int>(file);
  if (fchown(fd, target.owner, target.group) != 0 && fchown(fd, static_cast<uid_t>(-1), target.group) != 0) {
    // Neither allowed: the new file keeps the user's own owner and group.
  }
  constexpr mode_t kPermissionBits = 0777;
  return fchmod(fd, target.mode & kPermissionBits) == 0;
}

bool MoveIntoPlace(const OutputTarget& target, const std::string& temporary) {
  return renameat(HeldFolder(target), temporary.c_str(), HeldFolder(target), target.name.c_str()) == 0;
}

}  // namespace platform
