// The target of an output name on POSIX systems: symbolic links followed as Linux's
// protected_symlinks allows, the old file's owner and mode kept, rename(2) into place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file_io.h"
#include "platform/path_walk_posix.h"

namespace platform {

// Symbolic links are followed, in the folders of the path as at its end, to a target
// that need not exist yet, except where a link may not be followed. In a world-writable
// sticky folder (such as /tmp) only a link of the user's own or of the folder's owner is
// followed, the rule Linux applies with protected_symlinks, so no one can point another
// user's export at a file of that user's.
std::optional<OutputTarget> FindOutputTarget(const std::string& path) {
  const std::optional<std::string> resolved =
      WalkPath(path, true, [](const struct stat& folder, const struct stat& entry) {
        const bool shared_sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
        return !S_ISLNK(entry.st_mode) || !shared_sticky || entry.st_uid == geteuid() || entry.st_uid == folder.st_uid;
      });
  if (!resolved) return std::nullopt;
  OutputTarget target;
  target.path = *resolved;
  struct stat old {};
  target.exists = stat(target.path.c_str(), &old) == 0;
  if (!target.exists) return target;
  target.regular = S_ISREG(old.st_mode);
  target.writable = faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0;
  target.owner = old.st_uid;
  target.group = old.st_gid;
  target.mode = old.st_mode;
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

bool MoveIntoPlace(const std::string& temporary, const OutputTarget& target) {
  return rename(temporary.c_str(), target.path.c_str()) == 0;
}

}  // namespace platform
