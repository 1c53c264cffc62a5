// Where the disc readers find their files: the file system, or a disc image that stands
// for a drive root. Disc path resolution chooses one per run; the readers never know
// which one they read.
#pragma once

#include <string>
#include <vector>

#include "io/file_image.h"

namespace io {

// All paths are UTF-8 and composed by the program from parameter 1, the folder texts it
// resolves and the names it finds or is given.
class DiscFiles {
 public:
  virtual ~DiscFiles() = default;

  // True when a disc path ending in the separator is the root of a drive (on the file
  // system "X:\", "/" or a mount point; in an image, the image itself).
  virtual bool IsDriveRoot(const std::string& normalised_path) const = 0;

  // True when a regular file of this name exists (a folder does not count).
  virtual bool FileExists(const std::string& path) const = 0;

  // The names (not paths) of the entries matching a wildcard pattern ("folder/*.IFO"),
  // entries of every kind, in the order their folder holds them. The last component is
  // matched without regard to case; the folder part is taken as it is.
  virtual std::vector<std::string> FindEntries(const std::string& pattern) const = 0;

  // True when at least one entry matches the pattern (see FindEntries).
  virtual bool MatchesAny(const std::string& pattern) const = 0;

  // The whole file. Fails with "Unable to open file "path"" (the path in the system code
  // page) when there is no such file, and with "Stream read error" when it is larger
  // than any real disc file or cannot be read whole.
  virtual FileImage Load(const std::string& path) const = 0;
};

// The file system, through the platform layer.
const DiscFiles& FileSystem();

}  // namespace io
