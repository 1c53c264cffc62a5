#include "app/disc_path.h"

#include "io/udf_image.h"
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

}  // namespace

std::unique_ptr<io::DiscFiles> OpenDiscImage(const std::string& disc_path) {
  return io::OpenUdfImage(disc_path, Normalise(disc_path));
}

std::string DetectDiscStructure(const io::DiscFiles& files, const std::string& disc_path) {
  const auto probe = [&files](const std::string& pattern) { return files.MatchesAny(pattern); };
  const std::string p = Normalise(disc_path);
  if (files.IsDriveRoot(p)) {
    if (probe(p + kBdmv + kPlaylist + "*.mpls")) return "Bluray";
    if (probe(p + kVideoTs + "*.IFO")) return "DVD";
    return std::string();
  }
  if (EndsWith(p, kBdmv) && probe(p + kPlaylist + "*.mpls")) return "Bluray";
  if (EndsWith(p, kPlaylist) && probe(p + "*.mpls")) return "Bluray";
  if (EndsWith(p, kVideoTs) && probe(p + "*.IFO")) return "DVD";
  return std::string();
}

std::string ResolveDvdFolder(const io::DiscFiles& files, const std::string& disc_path) {
  const std::string p = Normalise(disc_path);
  if (files.IsDriveRoot(p)) return p + kVideoTs;
  if (EndsWith(p, kVideoTs)) return p;
  return std::string();
}

std::string ResolveBlurayFolder(const io::DiscFiles& files, const std::string& disc_path) {
  const std::string p = Normalise(disc_path);
  if (files.IsDriveRoot(p)) return p + kBdmv + kPlaylist;
  if (EndsWith(p, kBdmv)) return p + kPlaylist;
  if (EndsWith(p, kPlaylist)) return p;
  return std::string();
}

}  // namespace app
