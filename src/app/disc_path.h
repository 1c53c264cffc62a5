// Disc paths: a drive root, a BDMV or PLAYLIST folder, or a VIDEO_TS folder. A folder
// that merely contains one of them is not searched.
#pragma once

#include <string>

namespace app {

enum class DiscStructure { kNone, kDvd, kBluray };

// The structure found at a disc path (UTF-8). A drive root that holds both structures is
// a Blu-ray.
DiscStructure DetectDiscStructure(const std::string& disc_path);

// The VIDEO_TS folder, ending in the separator (UTF-8).
std::string ResolveDvdFolder(const std::string& disc_path);

// The PLAYLIST folder, ending in the separator (UTF-8).
std::string ResolveBlurayFolder(const std::string& disc_path);

// The path of a disc file named by the user (folder + name, UTF-8) as the file system
// holds it: the name as given when such a file exists, else the one file whose name
// matches it without regard to case (as the folder probes match), else the name as
// given. Names with wildcard characters are taken as given.
std::string ResolveDiscFile(const std::string& folder, const std::string& name);

}  // namespace app
