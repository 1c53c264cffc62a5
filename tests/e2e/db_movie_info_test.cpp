// Database mode's movie information against the real chapter database: the ten lines of
// the movie row, the chapters of every edition, and the statements sent for it.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "support/database.h"

namespace {

using test_support::ChapterRow;
using test_support::DatabaseBlock;
using test_support::MovieRow;
using test_support::RunCliOn;
using test_support::SessionStatements;
using test_support::SqlLiteral;

// Runs database mode for one movie as info111, a user that only the first test's block adds.
std::string Info(const DatabaseBlock& block, int fid) {
  return RunCliOn(block.server_folder(), {"--user=info111", "--pass=pw", "--mid=" + std::to_string(fid)});
}

TEST(MovieInfo, OneEditionWithHiddenChapters) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(111);
  block.AddUser("info111", "pw");
  MovieRow movie{block.Fid(1), "Blade Runner \xC3\xA4"};
  movie.notiz = SqlLiteral("Final Cut");
  movie.typ = "1";
  movie.sprache = SqlLiteral("English");
  movie.rang = SqlLiteral("5");
  movie.time = SqlLiteral("01:57:00");
  movie.version = "1";
  movie.kaps = "3";
  block.AddMovie(movie);
  // The chapters go in out of order and come back sorted by kapnr. A row with an end time shows
  // "{start - end}" and one without shows only its start. Hidden values 1 and 2 both print
  // "hidden".
  block.AddChapters(block.Fid(1), {{1, 3, "Ende", "01:50:00.000000000", "", 2},
                                   {1, 1, "Opening", "00:00:00.000000000", "00:05:12.120000000", 0},
                                   {1, 2, "Tears & rain", "00:05:12.120000000", "", 1}});
  // Type 1 prints as Blu-Ray, editions comes from version and chapters from kaps. With one
  // edition, no "edition N" heading appears.
  EXPECT_EQ(Info(block, block.Fid(1)),
            "movie information:\r\n"
            "title   : Blade Runner \xC3\xA4\r\n"
            "episode : \r\n"
            "note    : Final Cut\r\n"
            "type    : Blu-Ray\r\n"
            "language: English\r\n"
            "rank    : 5\r\n"
            "playtime: 01:57:00\r\n"
            "editions: 1\r\n"
            "chapters: 3\r\n"
            "1. Opening {00:00:00.000000000 - 00:05:12.120000000}\r\n"
            "2. Tears & rain {00:05:12.120000000} hidden\r\n"
            "3. Ende {01:50:00.000000000} hidden\r\n");

  // Reading only: one transaction begun, nothing committed.
  const std::string fid = std::to_string(block.Fid(1));
  // The fid text picks this session. The list ends after the kapitel query with no COMMIT, which
  // shows the session only read.
  EXPECT_EQ(
      SessionStatements(block.server_folder(), "fid='" + fid + "'"),
      (std::vector<std::string>{
          "START TRANSACTION",
          "SELECT uid,level FROM users WHERE user='info111' AND pass='pw' AND BINARY LOWER(user)=LOWER('info111')",
          "SELECT * FROM filme WHERE fid='" + fid + "'",
          "SELECT * FROM kapitel WHERE k_fid='" + fid + "' ORDER BY version,kapnr",
      }));
}

TEST(MovieInfo, EditionHeadingsCountEditionsButShowStoredVersions) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(112);
  block.AddUser("info112", "pw");
  MovieRow two{block.Fid(1), "Twin Peaks"};
  two.folge = SqlLiteral("Pilot");
  two.typ = "7";  // no type name
  two.version = "2";
  block.AddMovie(two);
  // Edition 2 goes in first, and edition 1 gets kapnr 2 before 1. The output groups the chapters
  // by edition, numbers them by kapnr and puts a blank line before each "edition N" heading.
  block.AddChapters(block.Fid(1), {{2, 1, "Intro (TV)", "00:00:00.000000000", "", 0},
                                   {1, 2, "Finale", "01:00:00.000000000", "", 0},
                                   {1, 1, "Intro", "00:00:00.000000000", "", 0}});
  // Gap stores version 2, but its chapters use versions 1 and 3. "editions: 2" comes from the
  // movie row, while the headings print 1 and 3 as stored.
  MovieRow gap{block.Fid(2), "Gap"};
  gap.version = "2";
  block.AddMovie(gap);
  block.AddChapters(block.Fid(2),
                    {{1, 1, "One", "00:00:00.000000000", "", 0}, {3, 1, "Three", "00:00:01.000000000", "", 0}});
  const auto info = [&](int fid) {
    return RunCliOn(block.server_folder(), {"--user=info112", "--pass=pw", "--mid=" + std::to_string(fid)});
  };
  EXPECT_EQ(info(block.Fid(1)),
            "movie information:\r\ntitle   : Twin Peaks\r\nepisode : Pilot\r\nnote    : \r\ntype    : \r\n"
            "language: \r\nrank    : \r\nplaytime: \r\neditions: 2\r\nchapters: \r\n"
            "\r\nedition 1\r\n1. Intro {00:00:00.000000000}\r\n2. Finale {01:00:00.000000000}\r\n"
            "\r\nedition 2\r\n1. Intro (TV) {00:00:00.000000000}\r\n");
  const std::string head =
      "movie information:\r\ntitle   : Gap\r\nepisode : \r\nnote    : \r\ntype    : \r\n"
      "language: \r\nrank    : \r\nplaytime: \r\neditions: 2\r\nchapters: \r\n";
  EXPECT_EQ(
      info(block.Fid(2)),
      head + "\r\nedition 1\r\n1. One {00:00:00.000000000}\r\n\r\nedition 3\r\n1. Three {00:00:01.000000000}\r\n");
}

TEST(MovieInfo, AbsentMovieGivesEmptyValuesAndNoChapters) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(113);
  block.AddUser("info113", "pw");
  // With no filme row, all ten lines still print, empty, and no chapter lines follow.
  EXPECT_EQ(RunCliOn(block.server_folder(), {"--user=info113", "--pass=pw", "--mid=" + std::to_string(block.Fid(9))}),
            "movie information:\r\ntitle   : \r\nepisode : \r\nnote    : \r\ntype    : \r\n"
            "language: \r\nrank    : \r\nplaytime: \r\neditions: \r\nchapters: \r\n");
}

// Text from the database reaches the console with every control character shown as "?":
// no title or chapter name can set the terminal's colours or window title, or hide a line.
// The chapter files keep the names' bytes.
TEST(MovieInfo, ControlCharactersInNamesReachTheConsoleVisibly) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(114);
  block.AddUser("info114", "pw");
  // ESC and BEL in the title, and NUL and DEL built by CONCAT in the note, must each print as a
  // single "?".
  MovieRow movie{block.Fid(1), "\x1B]0;pwn\x07 title"};
  movie.notiz = "CONCAT('nul ', CHAR(0), ' and del ', CHAR(127))";
  movie.version = "1";
  movie.kaps = "6";
  block.AddMovie(movie);
  const struct {
    std::string stored;
    std::string shown;
  } names[] = {
      {"\x1B[31mred", "?[31mred"},
      {"bell\x07", "bell?"},
      {"line\rreturn\nfeed", "line?return?feed"},
      {"c1 \xC2\x9B"
       "2J csi",
       "c1 ?2J csi"},
      {"tab\there", "tab?here"},
      {"caf\xC3\xA9 \xC2\xA0 kept", "caf\xC3\xA9 \xC2\xA0 kept"},  // letters and a no-break space stay
  };
  std::vector<ChapterRow> rows;
  std::string chapters;
  // Times are built as "00:00:0" plus the index, which fits the six names here (0 to 5) but would
  // break at ten.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const int number = static_cast<int>(i) + 1;
    rows.push_back({1, number, names[i].stored, "00:00:0" + std::to_string(i) + ".000000000", "", 0});
    chapters += std::to_string(number) + ". " + names[i].shown + " {00:00:0" + std::to_string(i) + ".000000000}\r\n";
  }
  block.AddChapters(block.Fid(1), rows);
  const std::string shown =
      RunCliOn(block.server_folder(), {"--user=info114", "--pass=pw", "--mid=" + std::to_string(block.Fid(1))});
  // Only the text before the type line is compared exactly. The chapter block is searched for,
  // since its expected text is built in the loop.
  EXPECT_EQ(shown.substr(0, shown.find("type    :")),
            "movie information:\r\ntitle   : ?]0;pwn? title\r\nepisode : \r\nnote    : nul ? and del ?\r\n");
  EXPECT_NE(shown.find("chapters: 6\r\n" + chapters), std::string::npos) << shown;

  // A Latin-1 console gets the names in Latin-1, where U+009B is the single byte 0x9B (the
  // 8-bit CSI): it is shown as "?" there too, and no byte 0x80-0x9F reaches the console.
  if (std::setlocale(LC_ALL, "de_DE.ISO-8859-1") == nullptr) GTEST_SKIP() << "locale de_DE.ISO-8859-1 not generated";
  // The probe above only tells whether the locale exists. Setting this process back to C keeps the
  // test's own locale unchanged, and the program gets Latin-1 through LC_ALL in its environment.
  std::setlocale(LC_ALL, "C");
  test_support::RunOptions latin1;
  latin1.env["LC_ALL"] = "de_DE.ISO-8859-1";
  const std::string in_latin1 =
      RunCliOn(block.server_folder(), {"--user=info114", "--pass=pw", "--mid=" + std::to_string(block.Fid(1))}, latin1);
  EXPECT_NE(in_latin1.find("\r\n4. c1 ?2J csi {"), std::string::npos) << in_latin1;
  // é and the no-break space arrive as the single Latin-1 bytes E9 and A0, so printable characters
  // are converted rather than replaced.
  EXPECT_NE(in_latin1.find("\r\n6. caf\xE9 \xA0 kept {"), std::string::npos) << in_latin1;
  // Every byte of the Latin-1 output is checked, not just the C1 chapter, so no 8-bit control may
  // come from any line.
  for (const char c : in_latin1) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << in_latin1;
  }
}

}  // namespace
