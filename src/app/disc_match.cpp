/*
 * Reads every chapter list a disc offers and looks each one up among the stored editions. The disc
 * is opened through the same detection as disc mode. DVD lists come from each title of each title
 * set, and Blu-ray lists from the listed playlists. A list that throws while being read is
 * reported and dropped, so the remaining lists are still read. Login happens only when at least
 * one list was read. Then each list prints its matches or "no match", plus a notice when more
 * editions were near than were compared.
 */
#include "app/disc_match.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/disc_path.h"
#include "bluray/playlist_listings.h"
#include "bluray/playlist_reader.h"
#include "common/console.h"
#include "db/edition_match.h"
#include "db/login.h"
#include "dvd/chapter_extraction.h"
#include "dvd/dvd_listings.h"
#include "dvd/ifo_fields.h"
#include "platform/files.h"

namespace app {

namespace {

// One chapter list of the disc and how the match lines name it.
struct DiscChapterList {
  std::string label;
  chapters::ChapterTimeList list;
};

// The name of a title set file without its folder and extension ("VTS_01_0").
std::string TitleSetName(const std::string& path) {
  // When there is no separator, rfind yields npos, and npos + 1 wraps to 0, so the whole name is
  // kept. For example, "/disc/VIDEO_TS/VTS_01_0.IFO" gives "VTS_01_0".
  const std::string name = path.substr(path.rfind(platform::kPathSeparator) + 1);
  return name.substr(0, name.rfind('.'));
}

// Reads one list; one that cannot be read is named on standard error and left out.
void AddList(std::vector<DiscChapterList>& lists, const std::string& label,
             const std::function<chapters::ChapterTimeList()>& read) {
  // Catching here keeps one unreadable title or playlist from stopping the lists after it.
  try {
    lists.push_back({label, read()});
  } catch (const std::exception& error) {
    common::WriteCause(label + " cannot be read: " + error.what());
  }
}

std::vector<DiscChapterList> ReadDvdLists(const io::DiscFiles& files, const std::string& folder) {
  std::vector<DiscChapterList> lists;
  for (const std::string& path : dvd::FindTitleSets(files, folder)) {
    std::int32_t titles = 0;
    // When a title set's count cannot be read, titles stays at 0, so none of its titles are tried
    // after the cause line.
    try {
      titles = dvd::ReadTitleCount(files.Load(path));
    } catch (const std::exception& error) {
      common::WriteCause(TitleSetName(path) + " cannot be read: " + error.what());
    }
    for (std::int32_t title = 1; title <= titles; ++title) {
      // The reader loads the IFO file again for each title. Capturing path and title by reference
      // works because AddList calls the reader before the loop moves on.
      AddList(lists, TitleSetName(path) + " title " + std::to_string(title),
              [&] { return dvd::ExtractDvdTitleChapters(files.Load(path), title); });
    }
  }
  return lists;
}

std::vector<DiscChapterList> ReadBlurayLists(const io::DiscFiles& files, const std::string& folder) {
  std::vector<DiscChapterList> lists;
  std::vector<std::pair<std::string, std::string>> playlists;
  try {
    // Each pair holds the label shown in the match lines, then the playlist's path. A failure here
    // leaves no playlists, which leads to the empty-list cause below.
    playlists = bluray::ListedPlaylists(files, folder);
  } catch (const std::exception& error) {
    common::WriteCause("the playlists cannot be read: " + std::string(error.what()));
  }
  for (const auto& playlist : playlists) {
    AddList(lists, playlist.first, [&] { return bluray::ReadPlaylistChapters(files, playlist.second); });
  }
  return lists;
}

}  // namespace

void RunDiscMatch(db::DatabaseContext& database, const exports::Credentials& credentials,
                  const std::string& disc_path) {
  // Database mode does not pass through disc mode's path check, so the path is checked here.
  if (!platform::IsDrivePath(disc_path)) {
    common::WriteFailureLine("No Bluray or DVD structure detected!");
    common::WriteCause("the disc path \"" + disc_path + "\" after --match= is no drive path");
    return;
  }
  const OpenedDisc opened = OpenDisc(disc_path);
  const DiscStructure structure = opened.structure;
  // For a path with no disc structure, OpenDisc has already printed the failure line and its
  // cause.
  if (structure == DiscStructure::kNone) return;
  const std::vector<DiscChapterList> lists = structure == DiscStructure::kDvd
                                                 ? ReadDvdLists(opened.files(), opened.folder)
                                                 : ReadBlurayLists(opened.files(), opened.folder);
  if (lists.empty()) {
    // Nothing to compare: say so rather than end without a word.
    common::WriteCause(structure == DiscStructure::kDvd
                           ? "the disc has no title that can be read, so there is nothing to match"
                           : "the disc has no playlist that the listing shows (more than 2 chapters and a minute) "
                             "and can be read, so there is nothing to match");
    return;
  }
  // Login comes only after the disc has been read, so a disc with nothing readable never reaches
  // the database.
  common::RunPrintingFailure("error: ", [&] {
    if (!db::OpenAndLogIn(database, credentials.user, credentials.password, common::WriteFailureLine)) return;
    for (const DiscChapterList& disc : lists) {
      const db::MatchResult result = db::MatchEditions(database, db::ChapterStarts(disc.list));
      if (result.cut) {
        common::WriteNotice(disc.label + ": more stored editions have chapters near the disc's than the " +
                            std::to_string(db::kMostCandidates) + " compared");
      }
      if (result.matches.empty()) common::WriteLine(disc.label + ": no match");
      for (const db::EditionMatch& match : result.matches)
        common::WriteLine(disc.label + ": " + db::DescribeMatch(match));
    }
  });
}

}  // namespace app
