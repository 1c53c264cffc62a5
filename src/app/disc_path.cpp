/*
 * Finds where a given path keeps a disc's files, and explains why when it does not. OpenDisc first
 * tries the path as a UDF image. It then probes through one DiscFiles view, either the image or
 * the file system, and accepts a drive root or a BDMV, PLAYLIST or VIDEO_TS folder holding
 * playlists or IFO files. It also resolves the folder that holds them. The describing functions
 * turn each failed case into one cause line. ResolveDiscFile maps a typed file name onto the
 * disc's entry in any letter case.
 */
#include "app/disc_path.h"

#include <algorithm>
#include <vector>

#include "common/console.h"
#include "common/text.h"
#include "io/udf_image.h"
#include "platform/files.h"

namespace app {

namespace {

// Folder names carry a trailing separator so that a normalised path can be tested with EndsWith;
// on "/" systems kBdmv is "BDMV/".
const std::string kSep(1, platform::kPathSeparator);
const std::string kBdmv = "BDMV" + kSep;
const std::string kPlaylist = "PLAYLIST" + kSep;
const std::string kVideoTs = "VIDEO_TS" + kSep;

std::string Normalise(const std::string& disc_path) {
  // Adds exactly one trailing separator: "/media/disc" becomes "/media/disc/", and "/media/disc/"
  // stays as it is. An empty path becomes the separator alone.
  if (!disc_path.empty() && disc_path.back() == platform::kPathSeparator) return disc_path;
  return disc_path + kSep;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The last component of a normalised path, without its separator.
std::string LastComponent(const std::string& p) {
  // The path ends in a separator, so dropping the last character and taking what follows the
  // previous separator gives "bdmv" for "/media/disc/bdmv/".
  const std::string folder = p.substr(0, p.size() - 1);
  return folder.substr(folder.rfind(platform::kPathSeparator) + 1);
}

// A folder that is neither a drive root nor named as the disc folders are: what it holds
// tells what to give instead.
std::string DescribeOtherFolder(const io::DiscFiles& files, const std::string& p) {
  const std::string shown = Quoted(p.substr(0, p.size() - 1));
  // name is a copy, so append may change it. A folder whose name matches only when upper-cased,
  // such as "bdmv", is told that its name must be "BDMV in capitals".
  for (std::string name : {"BDMV", "PLAYLIST", "VIDEO_TS"}) {
    if (LastComponent(p) != name && AsciiUpper(LastComponent(p)) == name) {
      return shown + " is not read: the folder name must be " + name.append(" in capitals");
    }
  }
  // A folder that holds the disc folders one level below it is told to give that BDMV or VIDEO_TS
  // folder instead.
  if (files.MatchesAny(p + kBdmv + kPlaylist + "*.mpls")) {
    return shown + " is the disc's own folder, not a drive root: give its BDMV folder, " + Quoted(p + "BDMV");
  }
  if (files.MatchesAny(p + kVideoTs + "*.IFO")) {
    return shown + " is the disc's own folder, not a drive root: give its VIDEO_TS folder, " + Quoted(p + "VIDEO_TS");
  }
  return shown + " is neither a drive root nor a BDMV, PLAYLIST or VIDEO_TS folder";
}

}  // namespace

std::string DescribeMissingStructure(const io::DiscFiles& files, const std::string& disc_path, bool image) {
  const std::string p = Normalise(disc_path);
  const std::string shown = Quoted(disc_path);
  // An image did open, so no path facts are needed: the image simply holds neither pattern.
  if (image)
    return "the disc image " + shown + " holds neither BDMV" + kSep + "PLAYLIST" + kSep + "*.mpls nor VIDEO_TS" + kSep +
           "*.IFO";
  using Kind = platform::PathFacts::Kind;
  const platform::PathFacts facts = platform::InspectPath(common::Utf8ToSystem(disc_path));
  switch (facts.kind) {
    case Kind::kMissing:
      return shown + " does not exist";
    case Kind::kOther:
      return shown + ": " + facts.unreadable;
    case Kind::kFile:
    // Because no image was opened, a readable file or device gets DescribeNonImage's reason. An
    // unreadable device with a known group also gets the command for joining that group.
    case Kind::kDevice: {
      if (facts.unreadable.empty()) return shown + " " + io::DescribeNonImage(disc_path);
      std::string cause = "cannot read " + shown + ": " + facts.unreadable;
      if (facts.kind == Kind::kDevice && !facts.group.empty()) {
        cause += " (members of the group " + facts.group + " may read the drive: sudo usermod -aG " + facts.group +
                 " $USER, then log in again)";
      }
      return cause;
    }
    case Kind::kFolder:
      break;
  }
  // From here the path is a readable folder. The checks follow DetectDiscStructure's cases in
  // order, each naming the pattern that was not found.
  if (!facts.unreadable.empty()) return "cannot read the folder " + shown + ": " + facts.unreadable;
  if (files.IsDriveRoot(p)) {
    return "the drive " + shown + " holds neither BDMV" + kSep + "PLAYLIST" + kSep + "*.mpls nor VIDEO_TS" + kSep +
           "*.IFO";
  }
  if (EndsWith(p, kBdmv)) return shown + " holds no PLAYLIST" + kSep + "*.mpls";
  if (EndsWith(p, kPlaylist)) return shown + " holds no *.mpls playlist";
  if (EndsWith(p, kVideoTs)) return shown + " holds no *.IFO file";
  return DescribeOtherFolder(files, p);
}

std::string DescribeMissingDiscFile(const io::DiscFiles& files, const std::string& folder, const std::string& name,
                                    const std::string& extension) {
  constexpr std::size_t kPlaylistDigits = 5;
  constexpr std::size_t kNamesShown = 8;
  std::string cause = "no file " + Quoted(folder + name + extension);
  const bool digits = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
  // A short, all-digit playlist name gets its padded form: "800" with ".mpls" suggests "00800".
  if (extension == ".mpls" && digits && name.size() < kPlaylistDigits) {
    cause += ": playlist names have five digits (" + std::string(kPlaylistDigits - name.size(), '0') + name + ")";
  }
  std::string there;
  std::size_t count = 0;
  std::vector<std::string> entries = files.FindEntries(folder + "*" + extension);
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    // Entries no longer than the extension, and the DVD's VIDEO_TS.IFO, are not offered. When a
    // ninth name is reached, ", ..." is added and the listing stops.
    if (entry.size() <= extension.size() || AsciiUpper(entry) == "VIDEO_TS.IFO") continue;
    if (++count > kNamesShown) {
      there += ", ...";
      break;
    }
    there += (there.empty() ? "" : ", ") + entry.substr(0, entry.size() - extension.size());
  }
  if (!there.empty()) cause += "; there: " + there;
  return cause;
}

std::unique_ptr<io::DiscFiles> OpenDiscImage(const std::string& disc_path) {
  return io::OpenUdfImage(disc_path, Normalise(disc_path));
}

DiscStructure DetectDiscStructure(const io::DiscFiles& files, const std::string& disc_path) {
  const auto probe = [&files](const std::string& pattern) { return files.MatchesAny(pattern); };
  const std::string p = Normalise(disc_path);
  // At a drive root, Blu-ray is probed before DVD, so a root holding both counts as Blu-ray.
  if (files.IsDriveRoot(p)) {
    if (probe(p + kBdmv + kPlaylist + "*.mpls")) return DiscStructure::kBluray;
    if (probe(p + kVideoTs + "*.IFO")) return DiscStructure::kDvd;
    return DiscStructure::kNone;
  }
  // Below the root, only the three disc folders count, each one only when its files are present;
  // any other folder gives kNone.
  if (EndsWith(p, kBdmv) && probe(p + kPlaylist + "*.mpls")) return DiscStructure::kBluray;
  if (EndsWith(p, kPlaylist) && probe(p + "*.mpls")) return DiscStructure::kBluray;
  if (EndsWith(p, kVideoTs) && probe(p + "*.IFO")) return DiscStructure::kDvd;
  return DiscStructure::kNone;
}

const io::DiscFiles& OpenedDisc::files() const { return image ? *image : io::FileSystem(); }

OpenedDisc OpenDisc(const std::string& disc_path) {
  OpenedDisc disc;
  // The image is tried first, because structure detection and folder resolution both read through
  // files(), which depends on it.
  disc.image = OpenDiscImage(disc_path);
  disc.structure = DetectDiscStructure(disc.files(), disc_path);
  switch (disc.structure) {
    case DiscStructure::kDvd:
      disc.folder = ResolveDvdFolder(disc.files(), disc_path);
      break;
    case DiscStructure::kBluray:
      disc.folder = ResolveBlurayFolder(disc.files(), disc_path);
      break;
    case DiscStructure::kNone:
      // Only this case prints; folder stays empty, and the callers stop on kNone.
      common::WriteFailureLine("No Bluray or DVD structure detected!");
      common::WriteCause(DescribeMissingStructure(disc.files(), disc_path, disc.image != nullptr));
      break;
  }
  return disc;
}

std::string ResolveDvdFolder(const io::DiscFiles& files, const std::string& disc_path) {
  std::string p = Normalise(disc_path);
  if (files.IsDriveRoot(p)) return p + kVideoTs;
  if (EndsWith(p, kVideoTs)) return p;
  // OpenDisc calls this only for a path found to be a drive root or a VIDEO_TS folder, so it never
  // gets this empty result.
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
  // An existing file, or a name containing wildcard characters, is returned unchanged.
  if (files.FileExists(given) || name.find_first_of("*?[]\\") != std::string::npos) return given;
  // Without wildcard characters the pattern matches the name alone, in any letter case.
  const std::string entry_folder = given.substr(0, given.rfind(platform::kPathSeparator) + 1);
  std::string found;
  for (const std::string& entry : files.FindEntries(given)) {
    if (!files.FileExists(entry_folder + entry)) continue;
    // When two files match in different letter cases, the given path is returned, and the
    // following file check reports it as missing.
    if (!found.empty()) return given;  // more than one: none is the one meant
    found = entry;
  }
  // For example, "vts_01_0.IFO" typed for a disc holding "VTS_01_0.IFO" resolves to that entry.
  // With no match, the given path is returned.
  if (found.empty()) return given;
  return entry_folder + found;
}

}  // namespace app
