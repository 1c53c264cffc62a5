// The disc exports with chapter names from the database, against the real server: times
// from a playlist or title set in a temporary disc folder, names and language from the
// movie's rows, paired by position, and one log row per written file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/ifo_builder.h"
#include "fixtures/mpls_builder.h"
#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using fixtures::EntryMark;
using fixtures::PalTime;
using fixtures::Ticks;
using test_support::ChapterRow;
using test_support::DatabaseBlock;
using test_support::Expected;
using test_support::MovieRow;
using test_support::ReadFile;
using test_support::RunCliOn;
using test_support::RunOptions;
using test_support::SqlLiteral;
using test_support::SqlRows;
using test_support::TempDir;
using test_support::WriteFile;

// Builds a play item whose out time is the given seconds in ticks; the in time keeps the builder's
// default.
fixtures::MplsPlayItem Item(std::uint32_t seconds) {
  fixtures::MplsPlayItem item;
  item.out = Ticks(seconds);
  return item;
}

// 00800: six chapters, a minute apart. 00801: chapters at 0 and 30 s, and one 1 s before
// the end, which becomes the short-chapter notice.
void WritePlaylists(const fs::path& disc) {
  fixtures::MplsPlaylist six;
  six.items.push_back(Item(600));
  // Marks at 0, 60, 120, 180, 240 and 300 s inside a 600 s item give six chapters.
  for (std::uint32_t k = 0; k < 6; ++k) six.marks.push_back(EntryMark(0, Ticks(60 * k)));
  fixtures::WriteMpls(disc / "BDMV/PLAYLIST/00800.mpls", six);
  fixtures::MplsPlaylist short_end;
  short_end.items.push_back(Item(100));
  // The 99 s mark lies 1 s before the end of the 100 s item.
  short_end.marks = {EntryMark(0, 0), EntryMark(0, Ticks(30)), EntryMark(0, Ticks(99))};
  fixtures::WriteMpls(disc / "BDMV/PLAYLIST/00801.mpls", short_end);
}

// Title 1: five chapters at 0, 10, 30, 90 and 210 s.
void WriteTitleSet(const fs::path& disc) {
  fixtures::IfoTitleSet set;
  // Chapters start at the running sums of these cell lengths: 0, 10, 10+20=30, 30+60=90 and
  // 90+120=210 s, and the last cell runs 300 s more.
  set.chains.push_back(fixtures::OneProgramPerCell(
      {PalTime(0, 0, 10), PalTime(0, 0, 20), PalTime(0, 1, 0), PalTime(0, 2, 0), PalTime(0, 5, 0)}));
  fixtures::WriteIfo(disc / "VIDEO_TS/VTS_01_0.IFO", set);
}

// SetUpBlock must run first in each test, because the block, the user and both disc files are made
// there. disc_ holds the disc folders and out_ receives the chapter files.
class NamedExports : public ::testing::Test {
 protected:
  void SetUpBlock(int number) {
    block_.emplace(number);
    user_ = "named" + std::to_string(number);
    block_->AddUser(user_, "pw");
    WritePlaylists(disc_.path());
    WriteTitleSet(disc_.path());
    // Few names: four visible names of edition 1 (a hidden one between them), and an
    // edition 2 whose names are never used.
    MovieRow few{block_->Fid(1), "Few names"};
    few.sprache = SqlLiteral("German");
    block_->AddMovie(few);
    // The stored times are empty because these rows supply only names. Hidden rows drop out and
    // the rest pair with disc chapters by position, so edition 1 gives Eins, Drei, Vier and Fünf &
    // mehr.
    block_->AddChapters(block_->Fid(1), {{1, 1, "Eins", "", "", 0},
                                         {1, 2, "Zwei", "", "", 1},
                                         {1, 3, "Drei", "", "", 0},
                                         {1, 4, "Vier", "", "", 0},
                                         {1, 5, "F\xC3\xBCnf & mehr", "", "", 0},
                                         {2, 1, "Anders", "", "", 0}});
    // Many names: eight, and a language name in the wrong letter case.
    MovieRow many{block_->Fid(2), "Many names"};
    many.sprache = SqlLiteral("german");
    block_->AddMovie(many);
    std::vector<ChapterRow> rows;
    for (int k = 1; k <= 8; ++k) rows.push_back({1, k, "Name " + std::to_string(k), "", "", 0});
    block_->AddChapters(block_->Fid(2), rows);
  }

  // The movie number is passed as text so a test can type it with a leading zero.
  std::vector<std::string> Login(const std::string& movie_id) const {
    return {"--user=" + user_, "--pass=pw", "--mid=" + movie_id};
  }
  // The disc folder, playlist number and export option come before the login options.
  std::string Bluray(const std::string& playlist, const std::string& option, const std::string& movie_id,
                     const RunOptions& options = {}) const {
    std::vector<std::string> args{disc_ / "BDMV", playlist, option};
    for (const auto& arg : Login(movie_id)) args.push_back(arg);
    return RunCliOn(block_->server_folder(), args, options);
  }
  // This is always title 1 of VTS_01_0, the only title that set holds.
  std::string Dvd(const std::string& option, const std::string& movie_id, const RunOptions& options = {}) const {
    std::vector<std::string> args{disc_ / "VIDEO_TS", "VTS_01_0", "1", option};
    for (const auto& arg : Login(movie_id)) args.push_back(arg);
    return RunCliOn(block_->server_folder(), args, options);
  }
  // Only the fourth column of each log row is compared.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const auto& row : block_->LogRows()) texts.push_back(row.at(3));
    return texts;
  }

  // This is optional so the block can be built in SetUpBlock with the test's own number.
  std::optional<DatabaseBlock> block_;
  std::string user_;
  TempDir disc_;
  TempDir out_;
};

TEST_F(NamedExports, BlurayNamesPairedByPosition) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(141);
  const std::string few = std::to_string(block_->Fid(1));
  const std::string many = std::to_string(block_->Fid(2));
  // An empty result means nothing was printed; the written file is compared with its stored
  // expected copy.
  EXPECT_EQ(Bluray("00800", "--ogg=" + out_ / "few", few), "");
  EXPECT_EQ(ReadFile(out_ / "few.txt"), Expected("db/bluray_few_names.ogg.txt"));
  EXPECT_EQ(Bluray("00800", "--xml=" + out_ / "few", few), "");
  EXPECT_EQ(ReadFile(out_ / "few.xml"), Expected("db/bluray_few_names.xml"));
  // 00801 gives two chapters, so only Name 1 and Name 2 are used. The mark 1 s before the end gets
  // no entry in the OGG file.
  EXPECT_EQ(Bluray("00801", "--ogg=" + out_ / "many", many), "");
  EXPECT_EQ(ReadFile(out_ / "many.txt"),
            "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=Name 1\r\n"
            "CHAPTER01=00:00:30.000\r\nCHAPTER01NAME=Name 2\r\n");
  EXPECT_EQ(Bluray("00801", "--xml=" + out_ / "many", many), "");
  EXPECT_EQ(ReadFile(out_ / "many.xml"), Expected("db/bluray_many_names.xml"));
  // There is one log row per written file, in run order, each holding the movie number, disc kind
  // and format.
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"fid=" + few + ":down>CLI:BD>ogg", "fid=" + few + ":down>CLI:BD>xml",
                                      "fid=" + many + ":down>CLI:BD>ogg", "fid=" + many + ":down>CLI:BD>xml"}));
}

TEST_F(NamedExports, DvdNamesPairedByPosition) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(142);
  const std::string few = std::to_string(block_->Fid(1));
  const std::string many = std::to_string(block_->Fid(2));
  // DVD title 1 has five chapters, so Few names leaves one chapter without a name and Many names
  // leaves three names over.
  EXPECT_EQ(Dvd("--ogg=" + out_ / "few", few), "");
  EXPECT_EQ(ReadFile(out_ / "few.txt"), Expected("db/dvd_few_names.ogg.txt"));
  EXPECT_EQ(Dvd("--xml=" + out_ / "few", few), "");
  EXPECT_EQ(ReadFile(out_ / "few.xml"), Expected("db/dvd_few_names.xml"));
  EXPECT_EQ(Dvd("--ogg=" + out_ / "many", many), "");
  EXPECT_EQ(ReadFile(out_ / "many.txt"), Expected("db/dvd_many_names.ogg.txt"));
  EXPECT_EQ(Dvd("--xml=" + out_ / "many", many), "");
  EXPECT_EQ(ReadFile(out_ / "many.xml"), Expected("db/dvd_many_names.xml"));
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"fid=" + few + ":down>CLI:DVD>ogg", "fid=" + few + ":down>CLI:DVD>xml",
                                      "fid=" + many + ":down>CLI:DVD>ogg", "fid=" + many + ":down>CLI:DVD>xml"}));
}

// Names come from edition 1 and, with no edition 2, from later ones; any non-zero hidden
// value leaves a name out.
TEST_F(NamedExports, NamesOfEditionsOneAndThree) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(143);
  const int fid = block_->Fid(3);
  // Fid(3) has no edition 2, so Drei from edition 3 follows Eins. Versteckt, with hidden value 2,
  // is left out just as hidden 1 would be, and the rows inserted out of order are sorted first.
  block_->AddChapters(fid, {{3, 1, "Drei", "", "", 0}, {1, 2, "Versteckt", "", "", 2}, {1, 1, "Eins", "", "", 0}});
  EXPECT_EQ(Bluray("00801", "--ogg=" + out_ / "gap", std::to_string(fid)), "");
  EXPECT_EQ(ReadFile(out_ / "gap.txt"),
            "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=Eins\r\n"
            "CHAPTER01=00:00:30.000\r\nCHAPTER01NAME=Drei\r\n");
}

// The movie number as typed names the default file in the program's folder and the log.
TEST_F(NamedExports, DefaultFileNamesKeepTheMovieNumberAsTyped) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(144);
  // The leading zero makes the typed text differ from the stored number, so the file names and log
  // rows below show that the typed text is what they use.
  const std::string typed = "0" + std::to_string(block_->Fid(1));
  RunOptions options;
  // Running a copy placed in out_ puts the default files there; an empty --ogg= or --xml= asks for
  // the default name.
  options.program = test_support::CopyProgramTo(out_.path(), true);
  EXPECT_EQ(Bluray("00800", "--ogg=", typed, options), "");
  EXPECT_EQ(ReadFile(out_ / ("chapter file OGG mid=" + typed + ".txt")), Expected("db/bluray_few_names.ogg.txt"));
  EXPECT_EQ(Dvd("--xml=", typed, options), "");
  EXPECT_EQ(ReadFile(out_ / ("chapter file matroska mid=" + typed + ".xml")), Expected("db/dvd_few_names.xml"));
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"fid=" + typed + ":down>CLI:BD>ogg", "fid=" + typed + ":down>CLI:DVD>xml"}));
}

// Nothing is written or logged when the export stops before its file.
TEST_F(NamedExports, StoppedExportsLeaveNoFileAndNoLogRow) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(145);
  const std::string few = std::to_string(block_->Fid(1));
  const std::string out = out_ / "out";
  struct Case {
    std::vector<std::string> args;
    std::string output;
    // This is left empty for every case except the missing output folder.
    std::string cause = "";
  } cases[] = {
      {{disc_ / "BDMV", "00800", "--ogg=" + out, "--user=" + user_, "--pass=wrong", "--mid=" + few},
       "The user or password is incorrect.\r\n"},
      {{disc_ / "VIDEO_TS", "VTS_01_0", "1", "--xml=" + out, "--user=" + user_, "--pass=wrong", "--mid=" + few},
       "The user or password is incorrect.\r\n"},
      {{disc_ / "BDMV", "00802", "--xml=" + out, "--user=" + user_, "--pass=pw", "--mid=" + few},
       "Unable to open file \"" + disc_ / "BDMV/PLAYLIST/00802.mpls" + "\"\r\n"},
      {{disc_ / "BDMV", "00802", "--ogg=" + out, "--user=" + user_, "--pass=pw", "--mid=" + few},
       "Unable to open file \"" + disc_ / "BDMV/PLAYLIST/00802.mpls" + "\"\r\n"},
      {{disc_ / "VIDEO_TS", "VTS_02_0", "1", "--ogg=" + out, "--user=" + user_, "--pass=pw", "--mid=" + few},
       "Stream read error\r\n"},
      {{disc_ / "VIDEO_TS", "VTS_01_0", "2", "--ogg=" + out, "--user=" + user_, "--pass=pw", "--mid=" + few},
       "The title set has only 1 title(s). Please check the 3. parameter.\r\n"},
      {{disc_ / "VIDEO_TS", "VTS_01_0", "100", "--xml=" + out, "--user=" + user_, "--pass=pw", "--mid=" + few},
       "The title set has only 1 title(s). Please check the 3. parameter.\r\n"},
      {{disc_ / "BDMV", "00800", "--ogg=" + out_ / "missing/out", "--user=" + user_, "--pass=pw", "--mid=" + few},
       "Unable to create file \"" + out_ / "missing/out.txt" + "\"\r\n",
       "cannot write \"" + out_ / "missing/out.txt" + "\": No such file or directory (at " + out_ / "missing" + ")"},
  };
  // VTS_02_0 exists but ends after its 12-byte signature, and it must be in place before the cases
  // run.
  WriteFile(disc_.path() / "VIDEO_TS/VTS_02_0.IFO", "DVDVIDEO-VTS");  // cut short
  for (const auto& c : cases) {
    RunOptions options;
    options.cause = c.cause;
    // The second argument tells which case failed.
    EXPECT_EQ(RunCliOn(block_->server_folder(), c.args, options), c.output) << c.args[1];
  }
  // Every case except the last writes to out, so neither extension may exist after any of them;
  // the last case aims at a folder that is never created.
  EXPECT_FALSE(fs::exists(out + ".txt"));
  EXPECT_FALSE(fs::exists(out + ".xml"));
  // No log row is written for any case, including the refused logins.
  EXPECT_TRUE(block_->LogRows().empty());
}

// A movie number without a row in filme: one line and its cause, no file, no log row.
TEST_F(NamedExports, MovieNotInTheDatabase) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(148);
  // This block adds no filme row for Fid(9).
  const std::string missing = std::to_string(block_->Fid(9));
  RunOptions options;
  options.cause = "no movie numbered " + missing +
                  " in the chapter database (it has no row in filme); --title=TEXT finds a movie's number";
  const std::string line = "The movie is not in the chapter database.\r\n";
  // Both formats and both disc kinds stop with the same line.
  for (const char* option : {"--ogg=", "--xml="}) {
    EXPECT_EQ(Bluray("00800", option + out_ / "bd", missing, options), line) << option;
    EXPECT_EQ(Dvd(option + out_ / "dvd", missing, options), line) << option;
  }
  // out_ stays empty, so not even a partial file is left behind.
  EXPECT_TRUE(fs::is_empty(out_.path()));
  EXPECT_TRUE(block_->LogRows().empty());
}

// Names and chapters that do not pair up are named on standard error; the file is as
// before. The short-chapter notice's place takes no name.
TEST_F(NamedExports, NamesThatDoNotFitTheDiscAreNamed) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(149);
  const std::string few = std::to_string(block_->Fid(1));
  const std::string many = std::to_string(block_->Fid(2));
  RunOptions options;
  // Six disc chapters against four visible names leaves 6 - 4 = 2 chapters without a name.
  options.cause = "movie " + few + " has 4 chapter names for the disc's 6 chapters: 2 chapters are left without a name";
  EXPECT_EQ(Bluray("00800", "--ogg=" + out_ / "few", few, options), "");
  EXPECT_EQ(ReadFile(out_ / "few.txt"), Expected("db/bluray_few_names.ogg.txt"));
  // Eight names against DVD title 1's five chapters leaves 8 - 5 = 3 names unused.
  options.cause = "movie " + many + " has 8 chapter names for the disc's 5 chapters: 3 names are left unused";
  EXPECT_EQ(Dvd("--xml=" + out_ / "many", many, options), "");
  EXPECT_EQ(ReadFile(out_ / "many.xml"), Expected("db/dvd_many_names.xml"));
  // 00801: two chapters and the notice in place of a third; names 1 and 2 are used.
  options.cause = "movie " + many + " has 8 chapter names for the disc's 2 chapters: 6 names are left unused";
  // 8 - 2 = 6, because the notice takes no name, so only the two real chapters count.
  EXPECT_EQ(Bluray("00801", "--ogg=" + out_ / "many", many, options), "");
  options.cause = "movie " + few + " has 4 chapter names for the disc's 5 chapters: 1 chapter is left without a name";
  EXPECT_EQ(Dvd("--ogg=" + out_ / "few", few, options), "");
  // Even with the mismatches, all four files were written and logged.
  EXPECT_EQ(block_->LogRows().size(), 4U);
}

}  // namespace
