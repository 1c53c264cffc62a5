// Many discs through the .exe under Wine: a generated folder of 25 playlists (up to 60
// marks, link points among them) and every real playlist and up to 99 real title sets of
// the corpus. Chapter times come out of floating-point arithmetic and number formatting
// in two C runtimes, so they are compared where they are printed in nanoseconds: each
// playlist's chapter list, and the XML export of the first four titles of each title set.
// Real files may fail to read; then both programs must say the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/windows_bench.h"

namespace {

namespace fs = std::filesystem;

using test_support::Comparison;
using test_support::Export;
using test_support::WindowsBench;

// Files of `folder` with the extension (any letter case), sorted.
std::vector<fs::path> FilesWith(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  const std::regex pattern(".*\\." + extension, std::regex::icase);
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (std::regex_match(entry.path().filename().string(), pattern)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The listing of the BDMV folder below `folder` (`drive` on Windows) and each playlist's.
std::vector<Comparison> PlaylistCases(const std::string& drive, const fs::path& folder) {
  const std::string bdmv = (folder / "BDMV").string();
  std::vector<Comparison> cases = {{"Blu-ray listing", {drive + "\\BDMV"}, {bdmv}, {}, true}};
  for (const fs::path& playlist : FilesWith(folder / "BDMV/PLAYLIST", "mpls")) {
    const std::string p = playlist.stem().string();
    cases.push_back({"playlist " + p, {drive + "\\BDMV", p}, {bdmv, p}, {}, true});
  }
  return cases;
}

TEST(WindowsCorpus, GeneratedPlaylistsAsOnLinux) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const fs::path generated = bench.scratch() / "generated";
  test_support::RunOptions tool;
  tool.program = TESSELLA_PLAYLIST_FOLDER_TOOL;
  ASSERT_EQ(test_support::RunProgram({(generated / "BDMV/PLAYLIST").string(), "25"}, tool).exit_code, 0);
  bench.prefix().MapDrive('g', generated);
  const std::vector<Comparison> cases = PlaylistCases("G:", generated);
  EXPECT_EQ(cases.size(), 26u);
  bench.Compare(cases);
}

TEST(WindowsCorpus, EveryPlaylistAsOnLinux) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const std::vector<Comparison> cases = PlaylistCases("K:", bench.discs().corpus);
  EXPECT_GT(cases.size(), 100u) << "the corpus's playlists";
  bench.Compare(cases);
}

TEST(WindowsCorpus, TitleSetsAndTheirFirstTitlesAsOnLinux) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const fs::path video_ts = bench.discs().corpus / "VIDEO_TS";
  std::vector<Comparison> cases = {{"DVD listing", {"K:\\VIDEO_TS"}, {video_ts.string()}, {}, true}};
  const std::regex title_line(R"(^[0-9]+\.title )");
  for (const fs::path& ifo : FilesWith(video_ts, "IFO")) {
    const std::string vts = ifo.stem().string();
    cases.push_back({"title set " + vts, {"K:\\VIDEO_TS", vts}, {video_ts.string(), vts}, {}, true});
    std::istringstream listing(bench.RunLinux({video_ts.string(), vts}));
    int titles = 0;
    for (std::string line; std::getline(listing, line);) titles += std::regex_search(line, title_line) ? 1 : 0;
    for (int t = 1; t <= titles && t <= 4; ++t) {
      Comparison xml = Export("chapters-" + vts + "-" + std::to_string(t) + "-xml", "xml",
                              {"K:\\VIDEO_TS", vts, std::to_string(t)}, {video_ts.string(), vts, std::to_string(t)});
      xml.any_outcome = true;
      cases.push_back(xml);
    }
  }
  EXPECT_GT(cases.size(), 40u) << "the corpus's title sets";
  bench.Compare(cases);
}

}  // namespace
