// Which movie is this disc, against a real server holding the sample database and decoys:
// the true movie first, decoys below it or not named, the same lines for a folder and an
// image of the same disc, and nothing logged.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/mpls_builder.h"
#include "fixtures/udf_builder.h"
#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::PrivateServer;
using test_support::ReadFile;
using test_support::RootQuery;
using test_support::RunCliOn;
using test_support::SourcePath;
using test_support::TempDir;

// The lines that begin with `label` + ": ".
std::vector<std::string> LinesOf(const std::string& out, const std::string& label) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find("\r\n", start);
    const std::string line = out.substr(start, end - start);
    if (line.rfind(label + ": ", 0) == 0) lines.push_back(line);
    start = end == std::string::npos ? out.size() : end + 2;
  }
  return lines;
}

class DiscMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    TESSELLA_NEED_DATABASE();
    server_.emplace();
    RootQuery(server_->folder(), ReadFile(SourcePath("samples/chapter_database.sql")));
    // Decoys of the Blu-ray's film (movie 1, edition 1): every chapter 20 s later; one
    // chapter fewer. And the DVD's film (movie 3) stored with other fraction digits: none
    // (its first, at 0), 2, 3 and 7 (its times are whole 40 ms, so each form is exact).
    RootQuery(server_->folder(),
              "INSERT INTO filme (fid,title) VALUES (901,'Twenty seconds late'),(902,'One fewer'),(903,'Digits');"
              "INSERT INTO kapitel (k_fid,version,kapnr,kapname,stime) SELECT 901,1,kapnr,kapname,"
              "  SEC_TO_TIME(TIME_TO_SEC(stime)+20) FROM kapitel WHERE k_fid=1 AND version=1;"
              "INSERT INTO kapitel (k_fid,version,kapnr,kapname,stime) SELECT 902,1,kapnr,kapname,stime"
              "  FROM kapitel WHERE k_fid=1 AND version=1 AND kapnr<24;"
              "INSERT INTO kapitel (k_fid,version,kapnr,kapname,stime) SELECT 903,1,kapnr,kapname,"
              "  CASE WHEN kapnr=1 THEN LEFT(stime,8) WHEN kapnr % 3=0 THEN LEFT(stime,11)"
              "    WHEN kapnr % 3=1 THEN LEFT(stime,12) ELSE CONCAT(LEFT(stime,12),'0000') END"
              "  FROM kapitel WHERE k_fid=3;");
  }
  std::string Match(const std::string& disc) const {
    return RunCliOn(server_->folder(), {"--user=demo", "--pass=demo", "--match=" + disc});
  }
  int LogRows() const { return std::stoi(RootQuery(server_->folder(), "SELECT COUNT(*) FROM logs").at(0).at(0)); }

  std::optional<PrivateServer> server_;
};

TEST_F(DiscMatch, SampleDiscsFindTheirMoviesAboveTheDecoys) {
  TESSELLA_NEED_DATABASE();
  const int logs = LogRows();
  const std::string bluray = Match(fs::canonical(SourcePath("samples/BLURAY/BDMV")).string());
  const std::vector<std::string> film = LinesOf(bluray, "00800");
  ASSERT_EQ(film.size(), 2U) << bluray;
  EXPECT_EQ(film[0].rfind("00800: fid=1 edition 1 \"The Tessellated Journey\" 24/24 chapters, largest gap 0.0", 0), 0U)
      << film[0];
  EXPECT_EQ(film[1].rfind("00800: fid=902 edition 1 \"One fewer\" 23/24 chapters, largest gap ", 0), 0U) << film[1];
  EXPECT_EQ(bluray.find("fid=901"), std::string::npos) << "20 s late is no match";
  // The extended edition shares only three starts with the film.
  EXPECT_EQ(bluray.find("fid=1 edition 2"), std::string::npos);

  const std::string dvd = Match(fs::canonical(SourcePath("samples/DVD/VIDEO_TS")).string());
  const std::vector<std::string> title = LinesOf(dvd, "VTS_01_0 title 1");
  ASSERT_EQ(title.size(), 2U) << dvd;
  EXPECT_EQ(title[0], "VTS_01_0 title 1: fid=3 edition 1 \"Three Tiles\" 16/16 chapters, largest gap 0.000 s");
  EXPECT_EQ(title[1], "VTS_01_0 title 1: fid=903 edition 1 \"Digits\" 16/16 chapters, largest gap 0.000 s");
  EXPECT_EQ(LinesOf(dvd, "VTS_02_0 title 1"), std::vector<std::string>{"VTS_02_0 title 1: no match"});
  EXPECT_EQ(LogRows(), logs) << "a match logs nothing";
}

TEST_F(DiscMatch, AnImageGivesTheFoldersLinesAndAnUnknownDiscNoMatch) {
  TESSELLA_NEED_DATABASE();
  TempDir temp;
  const fs::path image = temp.path() / "film.iso";
  test_support::WriteFile(image, fixtures::BuildUdfImage(fixtures::FilesBelow(SourcePath("samples/BLURAY"))).bytes);
  EXPECT_EQ(Match(image.string()), Match(fs::canonical(SourcePath("samples/BLURAY/BDMV")).string()));

  fixtures::MplsPlaylist odd;
  fixtures::MplsPlayItem item;
  item.out = fixtures::Ticks(900);
  odd.items.push_back(item);
  for (std::uint32_t k = 0; k < 6; ++k) odd.marks.push_back(fixtures::EntryMark(0, fixtures::Ticks(13 + 97 * k)));
  fixtures::WriteMpls(temp.path() / "BDMV/PLAYLIST/00042.mpls", odd);
  EXPECT_EQ(Match((temp.path() / "BDMV").string()), "00042: no match\r\n");
}

// A named export whose disc disagrees with the given movie says so on standard error and
// names the movie that agrees; the file is the one the export always writes.
TEST_F(DiscMatch, NamedExportOfAnotherMovieNamesTheBestMatch) {
  TESSELLA_NEED_DATABASE();
  TempDir out;
  const std::string bdmv = fs::canonical(SourcePath("samples/BLURAY/BDMV")).string();
  test_support::RunOptions options;
  options.env.emplace("MYSQL_UNIX_PORT", server_->folder() + "/sock");
  for (const char* movie : {"1", "3"}) {
    const auto result = test_support::RunCliWithCause({bdmv, "00800", "--ogg=" + (out.path() / movie).string(),
                                                       "--user=demo", "--pass=demo", std::string("--mid=") + movie},
                                                      options);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(fs::exists(out.path() / (std::string(movie) + ".txt")));
    const std::string disagrees =
        "tessellaPilotCLI: the disc's chapter starts disagree with movie 3's (at best 1/24 chapters); the best match "
        "is fid=1 edition 1 \"The Tessellated Journey\" 24/24 chapters, largest gap 0.0";
    EXPECT_EQ(result.err.find(disagrees) != std::string::npos, std::string(movie) == "3") << result.err;
  }
}

}  // namespace
