// Files and folders by name: disc paths and drive roots, presence and wildcard listings,
// whole-file reads and the replacement of output files. Paths are in the system code
// page; conversion from UTF-8 happens in the caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The separator between path components ("\" on Windows, "/" elsewhere).
extern const char kPathSeparator;

// True when a disc path names a place on a drive: a letter and a colon on Windows, an
// absolute path elsewhere.
bool IsDrivePath(std::string_view path);

// True when a disc path that ends in the separator is the root of a drive: "X:\" on
// Windows; elsewhere "/" or a mount point: a folder that /proc/self/mountinfo lists as
// one (a bind mount too), or one on another device than its parent.
bool IsDriveRoot(const std::string& normalised_path);

// A disc path as the user meant it: `path` taken from the current folder, as the system
// would (a drive path on Windows, an absolute path elsewhere); `path` itself when the
// current folder is unknown.
std::string AbsolutePath(const std::string& path);

// What a disc path names, for the line that says why no disc was found there.
struct PathFacts {
  enum class Kind { kMissing, kFolder, kFile, kDevice, kOther };
  Kind kind = Kind::kMissing;
  // Empty when the user may read it (a folder: list it); else why not, in plain words.
  std::string unreadable;
  // For a device: the group whose members may read it (empty when unknown).
  std::string group;
};
PathFacts InspectPath(const std::string& path);

// True when a regular file of this name exists (a folder, a FIFO or a device does not
// count).
bool FileExists(const std::string& path);

// The names (not paths) of the entries matching a wildcard pattern ("folder/*.IFO"),
// entries of every kind, hidden ones too, in the file system's order. The last path
// component is matched without regard to case; the folder part is taken as it is.
std::vector<std::string> FindEntries(const std::string& pattern);

// True when at least one entry matches the pattern (see FindEntries).
bool PatternMatchesAny(const std::string& pattern);

// How reading a whole file ended.
enum class ReadResult { kRead, kCannotOpen, kTooLarge };

// Reads a regular file whole into `content`. Anything else (a folder, a FIFO, a device)
// gives kCannotOpen without blocking; a file of more than `max_size` bytes gives
// kTooLarge before its content is allocated.
ReadResult ReadWholeFile(const std::string& path, std::size_t max_size, std::string& content);

// How replacing a file ended: replaced, or not and why, in plain words for standard
// error ("cannot write "/srv/film.txt": Permission denied (the folder /srv)").
struct ReplaceResult {
  bool replaced = false;
  std::string failure;

  explicit operator bool() const { return replaced; }
};

// Creates or replaces a file with the given bytes. The bytes go to a short, randomly
// named temporary file in the target's folder, which then takes the target's place, so
// the target either keeps its old content or holds all the new bytes. The new file
// keeps the old one's permission bits (and owner, where allowed). A symbolic link is
// written through to its target, except one that belongs to someone else in a
// world-writable sticky folder; on POSIX systems the folder is judged once and then
// held open, so no one can swap a folder on the way for such a link meanwhile. A file
// the user may not write is not replaced. When only the folder is not writable, an
// existing file is written in place (and then a failure can leave it partial).
ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace platform
