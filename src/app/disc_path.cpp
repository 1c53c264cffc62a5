#include "app/disc_path.h"

#include "io/udf_image.h"
#include "platform/files.h"

namespace app {

namespace {

const std::string kSep(1, platform::kPathSeparator);
const std::string kBdmv = "BDMV" + kSep;
const std::string kPlaylist = "PLAYLIST" + kSep;
const std::string kVideoTs = "VIDEO_TS" + kSep;

std::string Normalise(const std::string& disc_path) {
  if (!disc_path.empty() && disc_path.back() == platform::kPathSeparator) return disc_path;
  return disc_path + kSep;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::unique_ptr<io::DiscFiles> OpenDiscImage(const std::string& disc_path) {
  return io::OpenUdfImage(disc_path, Normalise(disc_path));
}

DiscStructure DetectDiscStructure(const io::DiscFiles& files, const std::string& disc_path) {
  const auto probe = [&files](const std::string& pattern) { return files.MatchesAny(pattern); };
  const std::string p = Normalise(disc_path);
  if (files.IsDriveRoot(p)) {
    if (probe(p + kBdmv + kPlaylist + "*.mpls")) return DiscStructure::kBluray;
    if (probe(p + kVideoTs + "*.IFO")) return DiscStructure::kDvd;
    return DiscStructure::kNone;
  }
  if (EndsWith(p, kBdmv) && probe(p + kPlaylist + "*.mpls")) return DiscStructure::kBluray;
  if (EndsWith(p, kPlaylist) && probe(p + "*.mpls")) return DiscStructure::kBluray;
  if (EndsWith(p, kVideoTs) && probe(p + "*.IFO")) return DiscStructure::kDvd;
  return DiscStructure::kNone;
}

std::string ResolveDvdFolder(const io::DiscFiles& files, const std::string& disc_path) {
  std::string p = Normalise(disc_path);
  if (files.IsDriveRoot(p)) return p + kVideoTs;
  if (EndsWith(p, kVideoTs)) return p;
  return std::string();
}

std::string ResolveBlurayFolder(const io::DiscFiles& files, const std::string& disc_path) {
  std::string p = Normalise(disc_path);
  if (files.IsDriveRoot(p)) return p + kBdmv + kPlaylist;
  if (EndsWith(p, kBdmv)) return p + kPlaylist;
  if (EndsWith(p, kPlaylist)) return p;
  return std::string();
}

std::string ResolveDiscFile(const io::DiscFiles& files, const std::string& folder, const std::string& name) {
  std::string given = folder + name;
  if (files.FileExists(given) || name.find_first_of("*?[]\\") != std::string::npos) return given;
  // Without wildcard characters the pattern matches the name alone, in any letter case.
  const std::string entry_folder = given.substr(0, given.rfind(platform::kPathSeparator) + 1);
  std::string found;
  for (const std::string& entry : files.FindEntries(given)) {
    if (!files.FileExists(entry_folder + entry)) continue;
    if (!found.empty()) return given;  // more than one: none is the one meant
    found = entry;
  }
  if (found.empty()) return given;
  return entry_folder + found;
}

}  // namespace app
