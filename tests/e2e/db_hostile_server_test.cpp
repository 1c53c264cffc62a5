// The program against a server that is not the chapter database's own, or not in its
// right mind (tests/support/fake_server.h): results beyond every real movie's, a server
// that goes quiet or answers a byte a second, one that asks for another authentication
// plugin, a commit whose answer never comes. Each ends the operation with its line and a
// cause, in bounded memory and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fake_server.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::AnswerAllBut;
using test_support::ChapterDatabaseAnswer;
using test_support::FakeMySqlServer;
using test_support::FakeMySqlServerOptions;
using test_support::FakeRow;
using test_support::FakeScript;
using test_support::FakeValue;
using test_support::ProgramResult;
using test_support::Reply;
using test_support::RunOptions;
using test_support::TempDir;

const std::vector<std::string> kFakeLogin = {"--user=U", "--pass=P"};
const std::string kTooLarge = "The chapter database sent a result that is too large.";

// One run of a program variant against the fake server, timed.
struct TimedRun {
  ProgramResult result;
  std::chrono::milliseconds took{0};
};

// Runs `program` logged in as the plausible database's user, with `args` after the login
// and `env` (name, value, name, value...) set; a program still running after `kill_after`
// is killed, so that a hang fails its test instead of holding the run.
TimedRun RunAgainst(const FakeMySqlServer& server, const std::string& program, const std::vector<std::string>& args,
                    std::chrono::seconds kill_after, const std::vector<std::string>& env = {}) {
  RunOptions options;
  options.program = program;
  options.env = {{"MYSQL_TCP_PORT", server.port()}, {"LC_ALL", "C.UTF-8"}};
  for (std::size_t i = 0; i + 1 < env.size(); i += 2) options.env[env[i]] = env[i + 1];
  options.kill_after = kill_after;
  std::vector<std::string> all = kFakeLogin;
  all.insert(all.end(), args.begin(), args.end());
  const auto start = std::chrono::steady_clock::now();
  TimedRun run{test_support::RunProgram(all, options), {}};
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return run;
}

// The lines of `text` that contain `part`.
std::string LinesWith(const std::string& text, std::string_view part) {
  std::string found;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end + 1 - start);
    if (line.find(part) != std::string_view::npos) found += line;
    start = end + 1;
  }
  return found;
}

// The program's own lines on standard error (the dynamic loader may add its own).
std::string ProgramCauses(const std::string& err) { return LinesWith(err, "tessellaPilotCLI: "); }

// The last line of standard output, without its CR LF.
std::string LastLine(const std::string& out) {
  const std::string lines = out.size() >= 2 ? out.substr(0, out.size() - 2) : out;
  const std::size_t end_of_previous = lines.rfind("\r\n");
  return end_of_previous == std::string::npos ? lines : lines.substr(end_of_previous + 2);
}

std::string Milliseconds(std::chrono::milliseconds took) { return std::to_string(took.count()) + " ms"; }

// The fake server, as the existing program meets it: a login, movie information and a
// logged export go as against the real chapter database. The hostile cases below change
// one answer of this conversation.
TEST(HostileServer, APlausibleFakeServerServesTheProgram) {
  FakeMySqlServer server([](const std::string& statement, int) { return ChapterDatabaseAnswer(statement); });
  const TimedRun info = RunAgainst(server, TESSELLA_PROGRAM_INSECURE_PLAIN, {"--mid=1"}, std::chrono::seconds(30));
  EXPECT_EQ(info.result.out,
            "movie information:\r\n"
            "title   : Plausible Movie\r\n"
            "episode : \r\n"
            "note    : \r\n"
            "type    : DVD\r\n"
            "language: English\r\n"
            "rank    : 1\r\n"
            "playtime: 01:30:00\r\n"
            "editions: 1\r\n"
            "chapters: 3\r\n"
            "1. Opening {00:00:00.000000000}\r\n"
            "2. Middle {00:40:00.000000000}\r\n"
            "3. Ending {01:20:00.000000000}\r\n");
  EXPECT_EQ(info.result.err, "");

  TempDir out;
  const TimedRun ogg = RunAgainst(server, TESSELLA_PROGRAM_INSECURE_PLAIN, {"--mid=1", "--ogg=" + out / "plausible"},
                                  std::chrono::seconds(30));
  EXPECT_EQ(ogg.result.out + ogg.result.err, "");
  EXPECT_EQ(test_support::ReadFile(out / "plausible.txt"),
            "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=Opening\r\n"
            "CHAPTER01=00:40:00.000\r\nCHAPTER01NAME=Middle\r\n"
            "CHAPTER02=01:20:00.000\r\nCHAPTER02NAME=Ending\r\n");
  EXPECT_EQ(server.CountStatements("INSERT INTO logs "), 1U);
  EXPECT_EQ(server.CountStatements("COMMIT AND CHAIN"), 1U);
}

// The peak memory a bounded result may cost: 64 MiB, or what the address sanitizer's
// shadow memory and quarantine add to that in a sanitizer build. An unbounded result of
// 4,000 columns by 10,000 rows costs about 1.6 GB.
#if defined(TESSELLA_ADDRESS_SANITIZER)
constexpr long kMostPeakKib = 384L * 1024;
#else
constexpr long kMostPeakKib = 64L * 1024;
#endif

std::vector<std::string> ColumnNames(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= count; ++i) names.push_back("c" + std::to_string(i));
  return names;
}

// A result beyond what any real movie holds (the server's data damaged, or the server not
// the chapter database's own) ends the operation with one line and a cause, writes no file
// and no log row, and costs little memory: a result is bounded by its columns, rows and
// bytes, and a single packet by its size, before it is held.
TEST(HostileServer, AResultBeyondTheBoundsEndsTheOperationInLittleMemory) {
  TempDir out;
  const std::string ogg = "--ogg=" + out / "export";
  std::vector<std::string> movie_and_extra_columns = {"fid",     "title", "folge", "notiz",   "typ",
                                                      "sprache", "rang",  "time",  "version", "kaps"};
  for (std::size_t i = movie_and_extra_columns.size() + 1; i <= 60; ++i) {
    movie_and_extra_columns.push_back("extra" + std::to_string(i));
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the login
    std::string statement;          // the beginning of the statement answered by `reply`
    Reply reply;
    std::string out;
  } cases[] = {
      {"4,000 columns x 10,000 rows of empty values",
       {"--mid=1"},
       "SELECT * FROM filme ",
       Reply::Generated(ColumnNames(4000), 10000, [](std::size_t) { return FakeRow(4000, FakeValue("")); }),
       "error: " + kTooLarge + "\r\n"},
      // Within the columns, but the values' bookkeeping alone is over the bytes (10,000 x 60 x 40).
      {"60 columns x 10,000 rows of empty values",
       {"--mid=1"},
       "SELECT * FROM filme ",
       Reply::Generated(movie_and_extra_columns, 10000, [](std::size_t) { return FakeRow(60, FakeValue("")); }),
       "error: " + kTooLarge + "\r\n"},
      {"a movie title of 16,000,000 bytes",
       {"--mid=1"},
       "SELECT * FROM filme ",
       Reply::Rows({"fid", "title", "folge", "notiz", "typ", "sprache", "rang", "time", "version", "kaps"},
                   {{"1", FakeValue::Repeated('t', 16000000), "", "", "2", "English", "1", "01:30:00", "1", "3"}}),
       "error: " + kTooLarge + "\r\n"},
      {"10,000 chapter names of 1,650 bytes in an OGG export",
       {"--mid=1", ogg},
       "SELECT kapname,stime,version,hidden FROM kapitel ",
       Reply::Generated({"kapname", "stime", "version", "hidden"}, 10000,
                        [](std::size_t) {
                          return FakeRow{FakeValue::Repeated('n', 1650), "00:00:01.000000000", "1", "0"};
                        }),
       kTooLarge + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMySqlServer server(AnswerAllBut(c.statement, c.reply));
    const TimedRun run = RunAgainst(server, TESSELLA_PROGRAM_INSECURE_PLAIN, c.args, std::chrono::seconds(120));
    std::cout << c.what << ": peak " << run.result.peak_kib << " KiB, " << Milliseconds(run.took) << ", "
              << server.Connections() << " connections\n";
    EXPECT_FALSE(run.result.killed);
    // Neither asked again nor logged.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.CountStatements("INSERT INTO logs "), 0U);
    EXPECT_GT(run.result.peak_kib, 0);
    EXPECT_LT(run.result.peak_kib, kMostPeakKib) << "KiB at the peak";
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_NE(ProgramCauses(run.result.err), "");
    test_support::ExpectOnlyCauseLines(run.result.err);
  }
  EXPECT_TRUE(fs::is_empty(out.path()));
}

// The impatient program waits at most 2 s for a read or write and 4 s for one exchange (a
// connect, or one statement with all its results): a run that meets one hostile exchange
// ends well within this.
constexpr std::chrono::seconds kImpatientEnd{15};

// A server that greets, or answers, a byte a second, says nothing, or sends results without
// end, is given up within the program's limits: the connect or the statement fails with
// its line and a cause that names the server and the limit.
TEST(HostileServer, ASlowOrSilentServerIsGivenUpWithinTheTimeLimits) {
  const Reply chapters = ChapterDatabaseAnswer("SELECT * FROM kapitel WHERE k_fid='1' ORDER BY version,kapnr;");
  struct Case {
    const char* what;
    FakeMySqlServerOptions server;
    std::string out_begins;  // the beginning of the last line of standard output
    std::string cause;       // a part of the cause line besides the server's name
  } cases[] = {
      {"greeting trickled a byte a second",
       {[](const std::string& statement, int) { return ChapterDatabaseAnswer(statement); }, true, ""},
       "error: Server connect failed.",
       ""},
      {"login answered by silence",
       {AnswerAllBut("SELECT uid,level FROM users ", Reply::Silence()), false, ""},
       "error: Error executing query: ",
       "sent nothing for 2 s"},
      {"chapter rows trickled a byte a second",
       {AnswerAllBut("SELECT * FROM kapitel ", chapters.Trickled()), false, ""},
       "error: ",
       "within 4 s"},
      {"result sets sent without end",
       {AnswerAllBut("SELECT * FROM kapitel ", chapters.Endless()), false, ""},
       "error: ",
       "within 4 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMySqlServer server(c.server);
    const TimedRun run = RunAgainst(server, TESSELLA_PROGRAM_IMPATIENT, {"--mid=1"}, std::chrono::seconds(30));
    std::cout << c.what << ": ended after " << Milliseconds(run.took) << "\n";
    EXPECT_LT(run.took, kImpatientEnd);
    EXPECT_EQ(LastLine(run.result.out).rfind(c.out_begins, 0), 0U) << run.result.out;
    const std::string cause = ProgramCauses(run.result.err);
    EXPECT_NE(cause.find("127.0.0.1:" + server.port()), std::string::npos) << cause;
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    test_support::ExpectOnlyCauseLines(run.result.err);
  }
}

// A server that asks the login to switch to another authentication plugin (the dialog
// plugin, which would hand the password over in clear) is refused before the client
// library loads any plugin for it, and the cause says what the program uses instead. (The
// client library's own text for the refusal carries bytes of its memory in place of the
// method's name: the cause leaves that out.)
TEST(HostileServer, AnAuthenticationSwitchToAnotherPluginIsRefusedWithoutLoadingIt) {
  FakeMySqlServer server(FakeMySqlServerOptions{
      [](const std::string& statement, int) { return ChapterDatabaseAnswer(statement); }, false, "dialog"});
  // The dynamic loader says on standard error each library it loads.
  const TimedRun run =
      RunAgainst(server, TESSELLA_PROGRAM_INSECURE_PLAIN, {"--mid=1"}, std::chrono::seconds(30), {"LD_DEBUG", "libs"});
  EXPECT_EQ(run.result.out, "error: Server connect failed.\r\n");
  const std::string cause = ProgramCauses(run.result.err);
  EXPECT_NE(cause.find("the server asked for a login method where the program uses only mysql_native_password"),
            std::string::npos)
      << cause;
  EXPECT_EQ(LinesWith(run.result.err, "dialog.so"), "");
  EXPECT_EQ(server.Statements().size(), 0U);
}

// A database export whose log row's commit gets no answer: the program cannot know
// whether the row was written. It asks on a new connection; the row written is success,
// the row missing is inserted again, and no answer there either is said, with the file
// left written.
TEST(HostileServer, ACommitWithoutAnswerIsCheckedOnANewConnection) {
  struct Case {
    const char* what;
    Reply check;  // the answer on the later connections to "SELECT tessella_log_written(...)"
    bool success;
    std::size_t inserts;
  } cases[] = {
      {"the row is there", Reply::Rows({"written"}, {{"1"}}), true, 1},
      {"the row is not there", Reply::Rows({"written"}, {{"0"}}), true, 2},
      {"no answer to the check", Reply::Silence(), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMySqlServer server([&c](const std::string& statement, int connection) {
      if (statement.rfind("COMMIT AND CHAIN", 0) == 0 && connection == 1) return Reply::Silence();
      if (statement.rfind("SELECT tessella_log_written(", 0) == 0) return c.check;
      return ChapterDatabaseAnswer(statement);
    });
    TempDir out;
    const TimedRun run = RunAgainst(server, TESSELLA_PROGRAM_IMPATIENT, {"--mid=1", "--ogg=" + out / "export"},
                                    std::chrono::seconds(40));
    std::cout << c.what << ": ended after " << Milliseconds(run.took) << " on " << server.Connections()
              << " connections\n";
    EXPECT_LT(run.took, std::chrono::seconds(20));
    EXPECT_TRUE(fs::exists(out / "export.txt"));
    EXPECT_EQ(server.CountStatements("INSERT INTO logs "), c.inserts);
    EXPECT_EQ(server.CountStatements("SELECT tessella_log_written("), 1U);
    const std::vector<test_support::ReceivedStatement> statements = server.Statements();
    if (c.success) {
      EXPECT_EQ(run.result.out + run.result.err, "");
      // The last word is the check's answer, or the commit of the insert sent again, on a
      // new connection.
      ASSERT_FALSE(statements.empty());
      EXPECT_EQ(statements.back().text.rfind(c.inserts == 1 ? "SELECT tessella_log_written(" : "COMMIT AND CHAIN", 0),
                0U)
          << statements.back().text;
      EXPECT_GT(statements.back().connection, 1);
      if (c.inserts == 2) {
        EXPECT_EQ(statements[statements.size() - 2].text.rfind("INSERT INTO logs ", 0), 0U);
      }
    } else {
      EXPECT_NE(run.result.out, "");
      EXPECT_NE(ProgramCauses(run.result.err).find("may not be logged"), std::string::npos) << run.result.err;
      test_support::ExpectOnlyCauseLines(run.result.err);
    }
  }
}

}  // namespace
