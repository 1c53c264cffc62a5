/*
 * Produces the DVD listings and the parameter checks run before them. FindTitleSets collects a
 * folder's title-set IFO files in case-insensitive system order, and ListDvdTitleSets numbers them
 * with their title counts. ShowTitleSet prints each title's playback time and program count, and
 * ShowDvdTitleChapters prints one title's chapter starts. Every file is loaded through DiscFiles,
 * and each line goes to `out` as soon as it is made, so a read failure leaves the earlier lines
 * printed.
 */
#include "dvd/dvd_listings.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "chapters/chapter_time_list.h"
#include "chapters/timecode.h"
#include "common/console.h"
#include "common/text.h"
#include "dvd/chapter_extraction.h"
#include "dvd/ifo_fields.h"
#include "io/file_image.h"
#include "platform/text.h"

namespace dvd {

namespace {

// Count of characters taken from the end of each path in the listing; for ".../VTS_01_0.IFO" this
// shows "VTS_01_0.IFO".
constexpr size_t kShownPathCharacters = 12;

}  // namespace

// Only the file's existence is checked here; an unreadable file fails later, in the listing or
// export.
bool CheckIfoFile(const io::DiscFiles& files, const std::string& ifo_path, const common::LineOut& out) {
  if (files.FileExists(ifo_path)) return true;
  out("The ifo file could not be found.");
  out("Please check the 2. parameter.");
  return false;
}

// Zero and negative numbers fail here; a title above the title set's count is caught later, by
// ExtractDvdTitleChapters.
bool CheckTitleNumber(std::int32_t title, const common::LineOut& out) {
  if (title > 0) return true;
  out("The title must be an integer and greater than 0.");
  out("Please check the 3. parameter.");
  return false;
}

std::vector<std::string> FindTitleSets(const io::DiscFiles& files, const std::string& folder) {
  // Each title set: its path in the system code page (the sort key) and in UTF-8.
  std::vector<std::pair<std::string, std::string>> title_sets;
  // `folder` ends in the separator, so folder + name is the full path.
  for (const std::string& name : files.FindEntries(folder + "*.IFO")) {
    // The pattern also matches VIDEO_TS.IFO, which is the video manager file and not a title set.
    if (name == "VIDEO_TS.IFO") continue;
    title_sets.emplace_back(common::Utf8ToSystem(folder + name), folder + name);
  }
  // The order comes from the system-code-page form; the UTF-8 form travels with it and is what
  // gets returned.
  std::sort(title_sets.begin(), title_sets.end(),
            [](const auto& a, const auto& b) { return platform::CompareTextIgnoringCase(a.first, b.first) < 0; });
  std::vector<std::string> paths;
  paths.reserve(title_sets.size());
  for (auto& title_set : title_sets) paths.push_back(std::move(title_set.second));
  return paths;
}

void ListDvdTitleSets(const io::DiscFiles& files, const std::vector<std::string>& title_sets,
                      const common::LineOut& out) {
  // Numbering starts at 1, as in "1)  VTS_01_0.IFO  3 title(s)".
  int number = 0;
  for (const std::string& path : title_sets) {
    // Title sets are loaded one at a time, so a failing one stops the listing after the lines
    // before it.
    const std::int32_t titles = ReadTitleCount(files.Load(path));
    out(std::to_string(++number) + ")  " + common::LastCharacters(path, kShownPathCharacters) + "  " +
        std::to_string(titles) + " title(s)");
  }
}

void ShowTitleSet(const io::DiscFiles& files, const std::string& ifo_path, const common::LineOut& out) {
  const io::FileImage image = files.Load(ifo_path);
  const std::int32_t titles = ReadTitleCount(image);
  // The table position is read before the titles, so a title set too short to hold
  // it fails even when it has no titles.
  ReadProgramChainTable(image);
  // Title n is read as program chain n; a count of 0 prints nothing.
  for (std::int32_t title = 1; title <= titles; ++title) {
    const std::int64_t chain_position = ReadProgramChainPosition(image, title);
    const std::int32_t programs = ReadProgramCount(image, chain_position);
    const std::string playback_time = ReadChainPlaybackTime(image, chain_position);
    out(std::to_string(title) + ".title playtime: " + chapters::MillisecondTimecode(playback_time) + "  " +
        std::to_string(programs) + " chapter(s)");
  }
}

void ShowDvdTitleChapters(const io::DiscFiles& files, const std::string& ifo_path, std::int32_t title,
                          const common::LineOut& out) {
  // The title-count check throws before any chapter line is printed.
  for (const std::string& entry : ExtractDvdTitleChapters(files.Load(ifo_path), title)) {
    // The short-chapter notice is printed as it stands; every other start is cut to milliseconds.
    out(chapters::IsNotice(entry) ? entry : chapters::MillisecondTimecode(entry));
  }
}

}  // namespace dvd
