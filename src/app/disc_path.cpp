#include "app/disc_path.h"

#include "common/text.h"
#include "platform/platform.h"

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

bool Probe(const std::string& pattern) { return platform::PatternMatchesAny(common::Utf8ToSystem(pattern)); }

bool IsRoot(const std::string& normalised) { return platform::IsDriveRoot(common::Utf8ToSystem(normalised)); }

}  // namespace

DiscStructure DetectDiscStructure(const std::string& disc_path) {
  const std::string p = Normalise(disc_path);
  if (IsRoot(p)) {
    if (Probe(p + kBdmv + kPlaylist + "*.mpls")) return DiscStructure::kBluray;
    if (Probe(p + kVideoTs + "*.IFO")) return DiscStructure::kDvd;
    return DiscStructure::kNone;
  }
  if (EndsWith(p, kBdmv) && Probe(p + kPlaylist + "*.mpls")) return DiscStructure::kBluray;
  if (EndsWith(p, kPlaylist) && Probe(p + "*.mpls")) return DiscStructure::kBluray;
  if (EndsWith(p, kVideoTs) && Probe(p + "*.IFO")) return DiscStructure::kDvd;
  return DiscStructure::kNone;
}

std::string ResolveDvdFolder(const std::string& disc_path) {
  std::string p = Normalise(disc_path);
  if (IsRoot(p)) return p + kVideoTs;
  if (EndsWith(p, kVideoTs)) return p;
  return std::string();
}

std::string ResolveBlurayFolder(const std::string& disc_path) {
  std::string p = Normalise(disc_path);
  if (IsRoot(p)) return p + kBdmv + kPlaylist;
  if (EndsWith(p, kBdmv)) return p + kPlaylist;
  if (EndsWith(p, kPlaylist)) return p;
  return std::string();
}

std::string ResolveDiscFile(const std::string& folder, const std::string& name) {
  const std::string given = folder + name;
  const std::string system_given = common::Utf8ToSystem(given);
  if (platform::FileExists(system_given) || name.find_first_of("*?[]\\") != std::string::npos) return given;
  // Without wildcard characters the pattern matches the name alone, in any letter case.
  const std::string system_folder = system_given.substr(0, system_given.rfind(platform::kPathSeparator) + 1);
  std::string found;
  for (const std::string& entry : platform::FindEntries(system_given)) {
    if (!platform::FileExists(system_folder + entry)) continue;
    if (!found.empty()) return given;  // more than one: none is the one meant
    found = entry;
  }
  if (found.empty()) return given;
  return common::SystemToUtf8(system_folder + found);
}

}  // namespace app
