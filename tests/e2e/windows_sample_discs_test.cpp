// The sample discs through the .exe under Wine: every playlist and every title listed and
// exported to OGG and XML, byte for byte as the Linux program does it; missing playlists
// and title sets, and folders named like them, give their messages and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/windows_bench.h"

namespace {

namespace fs = std::filesystem;

using test_support::Comparison;
using test_support::Export;
using test_support::SameBytes;
using test_support::WindowsBench;

// Three cases per playlist: show, OGG export and XML export. The XML export writes the drive as
// "D:\" with a trailing backslash, so both drive spellings are run.
TEST(WindowsSampleDiscs, PlaylistsListAndExportAsOnLinux) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const std::string bdmv = (bench.discs().both / "BDMV").string();
  std::vector<Comparison> cases;
  for (const std::string& p : bench.discs().playlists) {
    cases.push_back({"show playlist " + p, {"D:", p}, {bdmv, p}});
    cases.push_back(Export("bd-" + p + "-ogg", "ogg", {"D:", p}, {bdmv, p}));
    cases.push_back(Export("bd-" + p + "-xml", "xml", {"D:\\", p}, {bdmv, p}));
  }
  // The folder entries match "*.mpls" and "*.IFO" too, and reading them fails.
  cases.push_back({"listing with a folder entry, Blu-ray",
                   {"D:\\Extra\\PLAYLIST"},
                   {(bench.discs().both / "Extra/PLAYLIST").string()}});
  cases.push_back({"listing with a folder entry, DVD",
                   {"D:\\Extra\\VIDEO_TS"},
                   {(bench.discs().both / "Extra/VIDEO_TS").string()}});
  bench.Compare(cases);
}

TEST(WindowsSampleDiscs, TitlesListAndExportAsOnLinux) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  // E: is the DVD-only disc and D: the disc with both structures, so the XML exports below read
  // the DVD structure from D:.
  const std::string dvd = (bench.discs().dvd / "VIDEO_TS").string();
  const std::string both_dvd = (bench.discs().both / "VIDEO_TS").string();
  std::vector<Comparison> cases;
  std::string listed;
  // listed holds the previous title set. "show title set" is added only when the set changes, so
  // VTS_01_0, VTS_01_0, VTS_02_0 give two show cases, not three.
  for (const auto& [vts, title] : bench.discs().titles) {
    if (vts != listed) cases.push_back({"show title set " + vts, {"E:", vts}, {dvd, vts}});
    listed = vts;
    const std::string t = std::to_string(title);
    const std::string name = std::string("dvd-").append(vts).append("-").append(t);
    cases.push_back({"chapters of " + name, {"E:\\VIDEO_TS", vts, t}, {dvd, vts, t}});
    cases.push_back(Export(name + "-ogg", "ogg", {"E:", vts, t}, {dvd, vts, t}));
    cases.push_back(Export(name + "-xml", "xml", {"D:\\VIDEO_TS", vts, t}, {both_dvd, vts, t}));
  }
  const std::string first = bench.discs().titles.front().title_set;
  // The error paths are compared with Linux as well: a title that is not a number, and an export
  // of title 0.
  cases.push_back({"title not an integer", {"E:", first, "abc"}, {dvd, first, "abc"}});
  cases.push_back({"export of title zero", {"E:", first, "0", "--ogg=zero"}, {dvd, first, "0", "--ogg=zero"}});
  bench.Compare(cases);
}

TEST(WindowsSampleDiscs, MissingPlaylistsAndTitleSetsWriteNothing) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  // Expected byte for byte, with CR LF line ends.
  const std::string no_mpls = "The MPLS parameter is invalid.\r\n";
  const std::string no_ifo = "The ifo file could not be found.\r\nPlease check the 2. parameter.\r\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    // A reference into no_mpls or no_ifo, which outlive the array.
    const std::string& expected;
  } cases[] = {
      {"show a missing playlist", {"D:", "77777"}, no_mpls},
      {"export a missing playlist", {"D:", "77777", "--ogg=missing"}, no_mpls},
      {"export a playlist that is a folder", {"D:\\Extra\\PLAYLIST", "99999", "--ogg=missing"}, no_mpls},
      {"show a missing title set", {"E:", "VTS_42_0"}, no_ifo},
      {"export a missing title set", {"E:", "VTS_42_0", "1", "--xml=missing"}, no_ifo},
      {"export a title set that is a folder", {"D:\\Extra\\VIDEO_TS", "VTS_05_0", "1", "--ogg=missing"}, no_ifo},
  };
  for (const auto& c : cases) {
    // Adds the case's name to any failure inside the loop.
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBytes(c.expected, bench.RunWindows(c.args)));
  }
  // The exports named "missing" must leave no file in the program's folder, whichever of the six
  // runs wrote it.
  EXPECT_FALSE(fs::exists(bench.windows_folder() / "missing.txt"));
  EXPECT_FALSE(fs::exists(bench.windows_folder() / "missing.xml"));
}

}  // namespace
