#include "bluray/playlist_listings.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "bluray/playlist_reader.h"
#include "chapters/timecode.h"
#include "common/console.h"
#include "common/integer.h"

namespace bluray {

namespace {

constexpr std::int32_t kMostChaptersNotListed = 2;
constexpr double kLongestPlayTimeNotListed = 60.0;

// The text before the first space and the text after it; without a space the first
// part is empty and the second the whole text.
std::pair<std::string_view, std::string_view> SplitAtSpace(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return {std::string_view(), text};
  return {text.substr(0, space), text.substr(space + 1)};
}

// The listing's filter: more than 2 chapters and more than a minute.
bool IsListed(std::string_view chapter_count, std::string_view play_time) {
  return common::ToIntegerOrThrow(chapter_count) > kMostChaptersNotListed &&
         chapters::TimecodeToSeconds(play_time) > kLongestPlayTimeNotListed;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ListedPlaylists(const io::DiscFiles& files,
                                                                 const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> summaries;
  for (const std::string& name : files.FindEntries(folder + "*.mpls")) {
    summaries.emplace_back(ReadPlaylistSummary(files, folder + name), folder + name);
  }
  std::sort(summaries.begin(), summaries.end(), std::greater<>());
  std::vector<std::pair<std::string, std::string>> listed;
  for (const auto& [summary, path] : summaries) {
    const auto [play_time, rest] = SplitAtSpace(summary);
    const auto [chapter_count, number] = SplitAtSpace(rest);
    if (IsListed(chapter_count, play_time)) listed.emplace_back(std::string(number), path);
  }
  return listed;
}

void ListPlaylists(const io::DiscFiles& files, const std::string& folder, const common::LineOut& out) {
  const std::vector<std::string> names = files.FindEntries(folder + "*.mpls");
  std::vector<std::string> summaries;
  summaries.reserve(names.size());
  for (const std::string& name : names) summaries.push_back(ReadPlaylistSummary(files, folder + name));
  // Each summary begins with its fixed-width play time, so byte order is play time order:
  // longest first.
  std::sort(summaries.begin(), summaries.end(), std::greater<>());

  out("MPLS : playtime:    chapters:");
  for (const std::string& summary : summaries) {
    const auto [play_time, rest] = SplitAtSpace(summary);
    const auto [chapter_count, number] = SplitAtSpace(rest);
    // A playlist without play items has an empty summary; its count fails here, last.
    if (!IsListed(chapter_count, play_time)) continue;
    std::string line;
    line.reserve(summary.size() + 2);
    line.append(number).append(": ").append(play_time).append(" ").append(chapter_count);
    out(line);
  }
}

bool CheckPlaylistFile(const io::DiscFiles& files, const std::string& playlist_path, const common::LineOut& out) {
  if (files.FileExists(playlist_path)) return true;
  out("The MPLS parameter is invalid.");
  return false;
}

void ShowPlaylist(const io::DiscFiles& files, const std::string& playlist_path, const common::LineOut& out) {
  if (!CheckPlaylistFile(files, playlist_path, out)) return;
  for (const std::string& entry : ReadPlaylistChapters(files, playlist_path)) out(entry);
}

}  // namespace bluray
