// Disc paths: a drive root, a BDMV or PLAYLIST folder, or a VIDEO_TS folder. A folder
// that merely contains one of them is not searched.
#pragma once

#include <memory>
#include <string>

#include "io/disc_files.h"

namespace app {

// The disc image that parameter 1 names (a regular file or, on Linux, a disc block
// device), read as a drive root; nullptr for anything else, which the file system
// serves. A file that is no readable image also gives nullptr, and then no structure is
// found in it.
std::unique_ptr<io::DiscFiles> OpenDiscImage(const std::string& disc_path);

enum class DiscStructure { kNone, kDvd, kBluray };

// The structure found at a disc path (UTF-8). A drive root that holds both structures is
// a Blu-ray.
DiscStructure DetectDiscStructure(const io::DiscFiles& files, const std::string& disc_path);

// Why no structure was found at a disc path, in plain words, for standard error: the path
// missing or unreadable, a file that is no disc image, the disc's own folder (with the
// folder to give instead), a folder without playlists or title sets. `image` tells that
// the path was opened as a disc image (`files` reads it).
std::string DescribeMissingStructure(const io::DiscFiles& files, const std::string& disc_path, bool image);

// A disc opened at a drive path, as a command reads it: an image file or drive, or the
// file system, with the structure found there and its VIDEO_TS or PLAYLIST folder.
struct OpenedDisc {
  std::unique_ptr<io::DiscFiles> image;  // nullptr: the file system serves the path
  DiscStructure structure = DiscStructure::kNone;
  std::string folder;  // ending in the separator; empty without a structure
  const io::DiscFiles& files() const;
};

// Opens the disc at a drive path (UTF-8). Without a structure there it prints "No Bluray
// or DVD structure detected!" and, on standard error, why (DescribeMissingStructure).
OpenedDisc OpenDisc(const std::string& disc_path);

// The VIDEO_TS folder, ending in the separator (UTF-8).
std::string ResolveDvdFolder(const io::DiscFiles& files, const std::string& disc_path);

// The PLAYLIST folder, ending in the separator (UTF-8).
std::string ResolveBlurayFolder(const io::DiscFiles& files, const std::string& disc_path);

// Why the disc file `name` + `extension` (".IFO", ".mpls") is not in `folder`, for
// standard error: the file looked for, the five digits of a playlist's name, and the
// names that are there.
std::string DescribeMissingDiscFile(const io::DiscFiles& files, const std::string& folder, const std::string& name,
                                    const std::string& extension);

// The path of a disc file named by the user (folder + name, UTF-8) as `files` (the file
// system or an image) holds it: the name as given when such a file exists, else the one
// file whose name matches it without regard to case (as the folder probes match), else
// the name as given. Names with wildcard characters are taken as given.
std::string ResolveDiscFile(const io::DiscFiles& files, const std::string& folder, const std::string& name);

}  // namespace app
