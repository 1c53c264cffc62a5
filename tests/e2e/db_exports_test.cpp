// The exports straight from the chapter database against the real server: the files for
// characteristic row sets, their names, and the one committed log row each export adds.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

using test_support::ChapterRow;
using test_support::DatabaseBlock;
using test_support::Expected;
using test_support::MovieRow;
using test_support::ReadFile;
using test_support::RunCliOn;
using test_support::SessionStatements;
using test_support::SqlLiteral;
using test_support::SqlRows;
using test_support::TempDir;

// The export form, its option, extension and log suffix.
struct Form {
  const char* option;
  const char* extension;
  const char* suffix;
};
constexpr Form kOgg{"--ogg=", ".txt", ":down>CLI:ogg"};
constexpr Form kXml{"--xml=", ".xml", ":down>CLI:xml"};
constexpr Form kNames{"--names=", ".txt", ":down>CLI:names"};

// True when the text has the shape's length and a digit wherever the shape has "9", the
// shape's own character elsewhere.
bool HasShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

class DatabaseExports : public ::testing::Test {
 protected:
  void SetUpBlock(int number) {
    block_.emplace(number);
    user_ = "export" + std::to_string(number);
    uid_ = block_->AddUser(user_, "pw");
  }

  // Runs one export and returns what it printed.
  std::string Export(const std::string& movie_id, const Form& form, const std::string& output_name,
                     const test_support::RunOptions& options = {}) {
    return RunCliOn(block_->server_folder(),
                    {"--user=" + user_, "--pass=pw", "--mid=" + movie_id, form.option + output_name}, options);
  }

  // Each export adds exactly its one row, with today's date and a long time.
  void ExpectLogTexts(const std::vector<std::string>& texts) {
    const SqlRows rows = block_->LogRows();
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at(0), std::to_string(uid_));
      EXPECT_TRUE(HasShape(rows[i].at(1), "9999-99-99")) << rows[i].at(1);
      EXPECT_TRUE(HasShape(rows[i].at(2), "99:99:99")) << rows[i].at(2);
      EXPECT_EQ(rows[i].at(3), texts[i]);
    }
  }

  std::optional<DatabaseBlock> block_;
  std::string user_;
  int uid_ = 0;
  TempDir temp_;
};

// Rows (version, hidden) = (1,0), (1,1), (1,0), (2,0).
TEST_F(DatabaseExports, HiddenChapterAndSecondEdition) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(131);
  const int fid = block_->Fid(1);
  MovieRow movie{fid, "Alien"};
  movie.sprache = SqlLiteral("English");
  block_->AddMovie(movie);
  block_->AddChapters(fid, {{1, 1, "Intro", "00:00:00.000000000", "", 0},
                            {1, 2, "Secret", "00:04:00.500000000", "", 1},
                            {1, 3, "Main part", "00:10:00.123456789", "", 0},
                            {2, 1, "Bonus", "00:00:00.000000000", "", 0}});
  const std::string id = std::to_string(fid);
  EXPECT_EQ(Export(id, kOgg, temp_ / "hidden"), "");
  EXPECT_EQ(ReadFile(temp_ / "hidden.txt"), Expected("db/hidden_and_second_edition.ogg.txt"));
  EXPECT_EQ(Export(id, kXml, temp_ / "hidden"), "");
  EXPECT_EQ(ReadFile(temp_ / "hidden.xml"), Expected("db/hidden_and_second_edition.xml"));
  EXPECT_EQ(Export(id, kNames, temp_ / "names"), "");
  EXPECT_EQ(ReadFile(temp_ / "names.txt"), Expected("db/hidden_and_second_edition.names.txt"));
  ExpectLogTexts({"fid=" + id + kOgg.suffix, "fid=" + id + kXml.suffix, "fid=" + id + kNames.suffix});
}

// Versions 1, 3, 3: no edition 2 to stop the OGG export; every row begins an edition.
TEST_F(DatabaseExports, EditionsCountedNotTakenFromVersions) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(132);
  const int fid = block_->Fid(1);
  block_->AddMovie(MovieRow{fid, "Gaps"});  // no language: "und"
  block_->AddChapters(fid, {{1, 1, "One", "00:00:00.000000000", "", 0},
                            {3, 1, "Three A", "00:01:00.000000000", "", 0},
                            {3, 2, "Three B", "00:02:00.000000000", "", 0}});
  const std::string id = std::to_string(fid);
  EXPECT_EQ(Export(id, kOgg, temp_ / "gaps"), "");
  EXPECT_EQ(ReadFile(temp_ / "gaps.txt"), Expected("db/versions_1_3_3.ogg.txt"));
  EXPECT_EQ(Export(id, kXml, temp_ / "gaps"), "");
  EXPECT_EQ(ReadFile(temp_ / "gaps.xml"), Expected("db/versions_1_3_3.xml"));
  EXPECT_EQ(Export(id, kNames, temp_ / "gaps"), "");
  EXPECT_EQ(ReadFile(temp_ / "gaps.txt"), Expected("db/versions_1_3_3.names.txt"));
}

// An ordered edition: end times of the ordered chapters only, names with "&" and umlauts,
// German.
TEST_F(DatabaseExports, OrderedEditionAndNamesInUtf8) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(133);
  const int fid = block_->Fid(1);
  MovieRow movie{fid, "Ordered"};
  movie.sprache = SqlLiteral("German");
  block_->AddMovie(movie);
  block_->AddChapters(fid, {{1, 1, "Anfang & Mitte", "00:00:00.000000000", "00:01:30.000000000", 0, 1},
                            {1, 2,
                             "Gr\xC3\xBC\xC3\x9F"
                             "e",
                             "00:01:30.000000000", "00:02:00.000000000", 0, 1},
                            {1, 3, "Abspann", "00:02:00.000000000", "00:03:00.000000000", 0, 0}});
  const std::string id = std::to_string(fid);
  EXPECT_EQ(Export(id, kXml, temp_ / "ordered"), "");
  EXPECT_EQ(ReadFile(temp_ / "ordered.xml"), Expected("db/ordered_edition.xml"));
  EXPECT_EQ(Export(id, kNames, temp_ / "ordered"), "");
  EXPECT_EQ(ReadFile(temp_ / "ordered.txt"),
            "Anfang & Mitte\r\nGr\xC3\xBC\xC3\x9F"
            "e\r\nAbspann\r\n");  // one edition: no heading
}

// A name holding CR or LF stays one line in both line-based files; it cannot add lines.
TEST_F(DatabaseExports, LineBreaksInNamesBecomeSpaces) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(137);
  const int fid = block_->Fid(1);
  block_->AddMovie(MovieRow{fid, "Breaks"});
  block_->AddChapters(fid, {{1, 1, "One\r\nCHAPTER09=00:00:09.000", "00:00:00.000000000", "", 0, 0},
                            {1, 2, "Two\nlines", "00:01:00.000000000", "", 0, 0}});
  const std::string id = std::to_string(fid);
  EXPECT_EQ(Export(id, kNames, temp_ / "breaks"), "");
  EXPECT_EQ(ReadFile(temp_ / "breaks.txt"), "One  CHAPTER09=00:00:09.000\r\nTwo lines\r\n");
  EXPECT_EQ(Export(id, kOgg, temp_ / "breaks"), "");
  EXPECT_EQ(ReadFile(temp_ / "breaks.txt"),
            "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=One  CHAPTER09=00:00:09.000\r\n"
            "CHAPTER01=00:01:00.000\r\nCHAPTER01NAME=Two lines\r\n");
}

// Rows of versions below 1 before the first edition: their names are kept, and edition
// 1's heading goes only when it is the one edition (it need not be the first line).
TEST_F(DatabaseExports, NamesOfVersionZeroRowsAreKept) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(138);
  struct Case {
    std::vector<ChapterRow> rows;
    std::string names;
  };
  const Case cases[] = {
      {{{0, 1, "Zero", "", "", 0}, {1, 1, "One", "", "", 0}}, "Zero\r\nOne\r\n"},
      {{{0, 1, "Zero", "", "", 0}, {0, 2, "Zero B", "", "", 0}}, "Zero\r\nZero B\r\n"},
      {{{0, 1, "Hidden", "", "", 1}, {1, 1, "One", "", "", 0}}, "One\r\n"},
      {{{0, 1, "Zero", "", "", 0}, {1, 1, "One", "", "", 0}, {2, 1, "Two", "", "", 0}},
       "Zero\r\nedition: 1\r\nOne\r\n\r\nedition: 2\r\nTwo\r\n"},  // as before
      {{{1, 1, "One", "", "", 0}, {2, 1, "Two", "", "", 0}}, "edition: 1\r\nOne\r\n\r\nedition: 2\r\nTwo\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const int fid = block_->Fid(++n);
    block_->AddChapters(fid, c.rows);
    EXPECT_EQ(Export(std::to_string(fid), kNames, temp_ / "names"), "");
    EXPECT_EQ(ReadFile(temp_ / "names.txt"), c.names) << fid;
  }
}

// A stored start time with another number of fraction digits (or none) is converted
// exactly for the OGG file; the XML document keeps it as stored, filling only a bare
// point. One that is no timecode fails the OGG export with one line naming the chapter:
// no file, no log row.
TEST_F(DatabaseExports, StoredStartTimesOfOtherFormsInTheOggExport) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(139);
  const int fid = block_->Fid(1);
  block_->AddChapters(fid, {{1, 1, "A", "00:00:00", "", 0},
                            {1, 2, "B", "00:04:00.5", "", 0},
                            {1, 3, "C", "00:08:00.", "", 0},
                            {1, 4, "D", "00:09:00.123", "", 0},
                            {1, 5, "E", "00:10:00.1234", "", 0},
                            {1, 6, "F", "00:11:00.123456789", "", 0}});
  const std::string id = std::to_string(fid);
  EXPECT_EQ(Export(id, kOgg, temp_ / "forms"), "");
  EXPECT_EQ(ReadFile(temp_ / "forms.txt"),
            "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=A\r\nCHAPTER01=00:04:00.500\r\nCHAPTER01NAME=B\r\n"
            "CHAPTER02=00:08:00.000\r\nCHAPTER02NAME=C\r\nCHAPTER03=00:09:00.123\r\nCHAPTER03NAME=D\r\n"
            "CHAPTER04=00:10:00.123\r\nCHAPTER04NAME=E\r\nCHAPTER05=00:11:00.123\r\nCHAPTER05NAME=F\r\n");
  EXPECT_EQ(Export(id, kXml, temp_ / "forms"), "");
  const std::string xml = ReadFile(temp_ / "forms.xml");
  // mkvmerge takes these as they are, but not a timecode ending in its point.
  for (const char* time : {"00:00:00", "00:04:00.5", "00:08:00.000000000", "00:10:00.1234"}) {
    EXPECT_NE(xml.find(std::string("<ChapterTimeStart>") + time + "</ChapterTimeStart>"), std::string::npos) << time;
  }
  ExpectLogTexts({"fid=" + id + kOgg.suffix, "fid=" + id + kXml.suffix});

  const char* no_timecodes[] = {"", "123", "abc", "00:4:00", "00:04:00.1234567890", "00:04:00,5", " 00:04:00"};
  int n = 1;
  for (const char* stored : no_timecodes) {
    const int bad = block_->Fid(++n);
    // The hidden row is not exported and does not count; the bad one is CHAPTER01.
    block_->AddChapters(
        bad,
        {{1, 1, "Good", "00:00:00.000000000", "", 0}, {1, 2, "Hidden", "junk", "", 1}, {1, 3, "Bad", stored, "", 0}});
    test_support::RunOptions options;
    options.env = {{"MYSQL_UNIX_PORT", block_->server_folder() + "/sock"}, {"LC_ALL", "C.UTF-8"}};
    const auto result = test_support::RunProgram(
        {"--user=" + user_, "--pass=pw", "--mid=" + std::to_string(bad), "--ogg=" + temp_ / "bad"}, options);
    EXPECT_EQ(result.out, "The start time of chapter 01 is not a timecode.\r\n") << stored;
    EXPECT_EQ(result.err, std::string("tessellaPilotCLI: chapter 01 \"Bad\" has the stored start time "
                                      "(kapitel.stime) \"") +
                              stored + "\", which is not HH:MM:SS with up to nine fraction digits\r\n");
  }
  EXPECT_FALSE(std::filesystem::exists(temp_ / "bad.txt"));
  ExpectLogTexts({"fid=" + id + kOgg.suffix, "fid=" + id + kXml.suffix});
}

TEST_F(DatabaseExports, MovieWithoutChaptersGivesEmptyFilesAndIsLogged) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(134);
  block_->AddMovie(MovieRow{block_->Fid(7), "No chapters"});
  const std::string id = std::to_string(block_->Fid(7));
  EXPECT_EQ(Export(id, kOgg, temp_ / "empty"), "");
  EXPECT_EQ(ReadFile(temp_ / "empty.txt"), "");
  EXPECT_EQ(Export(id, kNames, temp_ / "empty"), "");
  EXPECT_EQ(ReadFile(temp_ / "empty.txt"), "");
  EXPECT_EQ(Export(id, kXml, temp_ / "empty"), "");
  EXPECT_EQ(ReadFile(temp_ / "empty.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\r\n"
            "<Chapters/>\r\n");
  ExpectLogTexts({"fid=" + id + kOgg.suffix, "fid=" + id + kNames.suffix, "fid=" + id + kXml.suffix});
}

// The movie number travels as typed: into the statements, the default file names in the
// program's folder and the log.
TEST_F(DatabaseExports, FileNamesAndTheMovieNumberAsTyped) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(135);
  const int fid = block_->Fid(5);
  block_->AddMovie(MovieRow{fid, "Names"});
  block_->AddChapters(fid, {{1, 1, "Only", "00:00:00.000000000", "", 0}});
  const std::string typed = "0" + std::to_string(fid);
  test_support::RunOptions options;
  options.program = test_support::CopyProgramTo(temp_.path(), true);
  options.cwd = temp_.path();
  EXPECT_EQ(Export(typed, kOgg, "", options), "");
  EXPECT_EQ(Export(typed, kXml, "", options), "");
  EXPECT_EQ(Export(typed, kNames, "", options), "");
  EXPECT_EQ(ReadFile(temp_ / ("chapter file OGG mid=" + typed + ".txt")),
            "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=Only\r\n");
  EXPECT_TRUE(std::filesystem::exists(temp_ / ("chapter file matroska mid=" + typed + ".xml")));
  EXPECT_EQ(ReadFile(temp_ / ("chapter names mid=" + typed + ".txt")), "Only\r\n");
  EXPECT_EQ(Export(typed, kOgg, "out.txt", options), "");
  EXPECT_EQ(ReadFile(temp_ / "out.txt.txt"), "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=Only\r\n");
  ExpectLogTexts({"fid=" + typed + kOgg.suffix, "fid=" + typed + kXml.suffix, "fid=" + typed + kNames.suffix,
                  "fid=" + typed + kOgg.suffix});

  // The statements of one export, the log insert and its commit last.
  const SqlRows logs = block_->LogRows();
  EXPECT_EQ(SessionStatements(block_->server_folder(), "fid=" + typed + ":down>CLI:ogg"),
            (std::vector<std::string>{
                "START TRANSACTION",
                std::string("SELECT uid,level FROM users WHERE user='export135' AND pass='pw' AND BINARY ") +
                    "LOWER(user)=LOWER('export135')",
                "SELECT fid FROM filme WHERE fid='" + typed + "'",
                "SELECT kapname,stime,version,hidden FROM kapitel WHERE k_fid='" + typed + "' ORDER BY version,kapnr",
                "INSERT INTO logs (l_uid,datum,uhr,log) VALUES ('" + std::to_string(uid_) + "','" + logs[3].at(1) +
                    "','" + logs[3].at(2) + "','fid=" + typed + ":down>CLI:ogg')",
                "COMMIT AND CHAIN",
            }));
}

TEST_F(DatabaseExports, FileThatCannotBeCreatedIsNotLogged) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(136);
  const int fid = block_->Fid(1);
  block_->AddChapters(fid, {{1, 1, "Only", "00:00:00.000000000", "", 0}});
  const std::string id = std::to_string(fid);
  const std::string missing = temp_ / "missing/out";
  for (const Form& form : {kOgg, kXml, kNames}) {
    const std::string file = missing + form.extension;
    test_support::RunOptions options;
    options.cause = "cannot write \"" + file + "\": No such file or directory (at " + temp_ / "missing" + ")";
    EXPECT_EQ(Export(id, form, missing, options), "Unable to create file \"" + file + "\"\r\n");
  }
  EXPECT_TRUE(block_->LogRows().empty());
}

// A movie number without a row in filme is refused by every export (one line, its cause,
// no file, no log row); its information shows the empty lines, with the cause.
TEST_F(DatabaseExports, MovieNotInTheDatabase) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(146);
  const std::string id = std::to_string(block_->Fid(9));
  test_support::RunOptions options;
  options.cause = "no movie numbered " + id +
                  " in the chapter database (it has no row in filme); --title=TEXT finds a movie's number";
  for (const Form& form : {kOgg, kXml, kNames}) {
    EXPECT_EQ(Export(id, form, temp_ / "none", options), "The movie is not in the chapter database.\r\n");
    EXPECT_FALSE(std::filesystem::exists(temp_ / (std::string("none") + form.extension))) << form.option;
  }
  const std::string info = RunCliOn(block_->server_folder(), {"--user=" + user_, "--pass=pw", "--mid=" + id}, options);
  EXPECT_EQ(info.substr(0, info.find("\r\n")), "movie information:");
  EXPECT_NE(info.find("chapters: \r\n"), std::string::npos);
  EXPECT_TRUE(block_->LogRows().empty());
}

// What the Matroska document cannot hold is refused as the OGG export refuses a start
// time: a start or (ordered) end time that is no timecode (a hidden flag that is no
// integer too, which this schema cannot store). One line naming the chapter (its place in its edition), the stored
// value as the cause, no file, no log row.
TEST_F(DatabaseExports, XmlRefusesStoredValuesItCannotWrite) {
  TESSELLA_NEED_DATABASE();
  SetUpBlock(147);
  struct Case {
    ChapterRow bad;
    const char* line;
    std::string cause;
  } cases[] = {
      {{2, 2, "Bad", "", "", 0},
       "The start time of chapter 01 is not a timecode.",
       "chapter 01 \"Bad\" has the stored start time (kapitel.stime) \"\", which is not HH:MM:SS with up to nine "
       "fraction digits"},
      {{2, 2, "Bad", "garbage", "", 0},
       "The start time of chapter 01 is not a timecode.",
       "chapter 01 \"Bad\" has the stored start time (kapitel.stime) \"garbage\", which is not HH:MM:SS with up to "
       "nine fraction digits"},
      {{2, 2, "Bad", "00:01:00", "", 0, 1},
       "The end time of chapter 01 is not a timecode.",
       "chapter 01 \"Bad\" has the stored end time (kapitel.etime) \"\", which is not HH:MM:SS with up to nine "
       "fraction digits"},
      {{2, 2, "Bad", "00:01:00", "later", 0, 1},
       "The end time of chapter 01 is not a timecode.",
       "chapter 01 \"Bad\" has the stored end time (kapitel.etime) \"later\", which is not HH:MM:SS with up to "
       "nine fraction digits"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const int fid = block_->Fid(++n);
    // Edition 1 is fine; the bad row is the second chapter of edition 2.
    block_->AddChapters(fid, {{1, 1, "One", "00:00:00.000000000", "", 0},
                              {2, 1, "Two", "00:00:00.000000000", "00:01:00.000000000", 0},
                              c.bad});
    test_support::RunOptions options;
    options.cause = c.cause;
    EXPECT_EQ(Export(std::to_string(fid), kXml, temp_ / "bad", options), std::string(c.line) + "\r\n");
  }
  EXPECT_FALSE(std::filesystem::exists(temp_ / "bad.xml"));
  EXPECT_TRUE(block_->LogRows().empty());
}

}  // namespace
