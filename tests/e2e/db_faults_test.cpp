// What the database work does when something around it is wrong: values refused before
// any connection, a client library that is missing or cannot be loaded, a server that is
// down, and a server whose schema, tables or account are damaged. None of these may
// crash, leave a file it should not, or write a log row.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "fixtures/mpls_builder.h"
#include "platform/library.h"
#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ChapterRow;
using test_support::CopyProgramTo;
using test_support::DatabaseBlock;
using test_support::MovieRow;
using test_support::PrivateServer;
using test_support::ReadFile;
using test_support::RunCliOn;
using test_support::RunOptions;
using test_support::SqlLiteral;
using test_support::TempDir;
using test_support::WriteFile;

// A folder without a server: the client library finds no socket there.
const std::string kNoServer = "/nonexistent-tessella-server";

void WritePlaylist(const fs::path& disc) { fixtures::WriteOneChapterMpls(disc / "BDMV/PLAYLIST/00800.mpls", 60); }

TEST(DatabaseFaults, ValuesAreCheckedBeforeAnyConnection) {
  TempDir disc;
  WritePlaylist(disc.path());
  const std::string bdmv = disc / "BDMV";
  const std::string mid_message = "The movie_id must be an integer and greater than 0.\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"--user=u", "--pass=p", "--mid=0"}, mid_message},
      {{"--user=u", "--pass=p", "--mid=-1"}, mid_message},
      {{"--user=u", "--pass=p", "--mid=abc", "--ogg=x"}, mid_message},
      {{"--user=u", "--pass=p", "--range=0"}, "The range must be an integer and greater than 0.\r\n"},
      {{"--user=u", "--pass=p", "--range=-5"}, "The range must be an integer and greater than 0.\r\n"},
      {{"--user=u", "--pass=p", "--title=a"}, "The title must include at least 2 characters.\r\n"},
      {{bdmv, "00800", "--ogg=x", "--user=u", "--pass=p", "--mid=0"}, mid_message},
      {{bdmv, "00800", "--xml=x", "--user=u", "--pass=p", "--mid=-3"}, mid_message},
      {{bdmv, "00800", "--ogg=x", "--user=u", "--pass=p", "--mid=abc"}, mid_message},
      // These pass the check, so they try to connect.
      {{"--user=u", "--pass=p", "--title=\xC3\xA4"}, "error: Server connect failed.\r\n"},
      {{"--user=u", "--pass=p", "--range=1"}, "error: Server connect failed.\r\n"},
      {{"--user=u", "--pass=p", "--mid=1", "--names="}, "error: Server connect failed.\r\n"},
      {{bdmv, "00800", "--ogg=x", "--user=u", "--pass=p", "--mid=1"}, "Server connect failed.\r\n"},
  };
  RunOptions options;
  options.cwd = disc.path();
  // No server is there: each program that connects says so within seconds.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<std::string>> outputs;
  for (const auto& c : cases) {
    outputs.push_back(std::async(std::launch::async, [&] { return RunCliOn(kNoServer, c.args, options); }));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(outputs[i].get(), cases[i].output) << cases[i].args.back();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);
  EXPECT_FALSE(fs::exists(disc / "x.txt"));
}

TEST(DatabaseFaults, ClientLibraryMissingOrNotLoadable) {
  TempDir dir;
  WritePlaylist(dir.path());
  RunOptions options;
  options.program = CopyProgramTo(dir.path(), false);
  options.cwd = dir.path();
  const std::vector<std::string> info = {"--user=u", "--pass=p", "--mid=1"};
  const std::vector<std::string> named = {dir / "BDMV", "00800", "--ogg=x", "--user=u", "--pass=p", "--mid=1"};
  EXPECT_EQ(RunCliOn(kNoServer, info, options), "The libmySQL.dll could not be found.\r\n");
  EXPECT_EQ(RunCliOn(kNoServer, named, options), "The libmySQL.dll could not be found.\r\n");
  options.env.emplace("MYSQL_UNIX_PORT", kNoServer);
  const std::string folder = dir.path().string() + "/";
  EXPECT_EQ(test_support::RunCliWithCause(info, options).err, "tessellaPilotCLI: no " +
                                                                  std::string(platform::kMySqlLibraryFile) +
                                                                  " in the program's folder " + folder + "\r\n");

  // The library is there, but its folder is writable by the group (a copy made with umask
  // 002): refused, and the cause says so.
  const fs::path with_library = dir / "group-writable";
  fs::create_directories(with_library);
  RunOptions beside = options;
  beside.program = CopyProgramTo(with_library, true);
  fs::permissions(with_library, fs::perms::group_write, fs::perm_options::add);
  const test_support::ProgramResult refused = test_support::RunCliWithCause(info, beside);
  EXPECT_EQ(refused.out, "The libmySQL.dll could not be found.\r\n");
  EXPECT_EQ(refused.err, "tessellaPilotCLI: " + with_library.string() + "/" + platform::kMySqlLibraryFile +
                             " is refused: its folder " + with_library.string() +
                             "/ can be changed by other users (it is writable by group or others, or not owned by "
                             "root or the user)\r\n");

  const std::string library = dir / platform::kMySqlLibraryFile;
  const std::string load_message = "Can not load default MySQL library (\"" + std::string(platform::kMySqlLibraryFile) +
                                   "\" or \"" + platform::kMySqlLibraryFile + "\"). Check your installation.";
  WriteFile(library, "not a shared library");
  EXPECT_EQ(RunCliOn(kNoServer, info, options), "error: " + load_message + "\r\n");
  EXPECT_EQ(RunCliOn(kNoServer, named, options), load_message + "\r\n");

  // A real shared library, but not the client library.
  const fs::path other = "/lib/x86_64-linux-gnu/libz.so.1";
  if (fs::exists(other)) {
    fs::remove(library);
    fs::create_symlink(other, library);
    EXPECT_EQ(RunCliOn(kNoServer, info, options), "error: " + load_message + "\r\n");
  }
  EXPECT_FALSE(fs::exists(dir / "x.txt"));
}

// Disc mode runs on a machine without the client library: the program is not linked to it.
TEST(DatabaseFaults, ProgramIsNotLinkedToTheClientLibrary) {
  const fs::path readelf = "/usr/bin/readelf";
  if (!fs::exists(readelf)) GTEST_SKIP() << "readelf not installed";
  RunOptions options;
  options.program = readelf;
  const auto result = test_support::RunProgram({"-d", test_support::BuiltProgram().string()}, options);
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("(NEEDED)"), std::string::npos);
  EXPECT_EQ(result.out.find("mariadb"), std::string::npos);
  EXPECT_EQ(result.out.find("mysql"), std::string::npos);
}

// A server of this test's own, damaged step by step.
TEST(DatabaseFaults, DamagedSchemaTablesAndAccount) {
  TESSELLA_NEED_DATABASE();
  PrivateServer server;
  DatabaseBlock block(151, server.folder());
  block.AddUser("faults", "pw");
  MovieRow movie{block.Fid(1), "Damaged"};
  movie.rang = SqlLiteral("1");
  block.AddMovie(movie);
  block.AddChapters(block.Fid(1), {{1, 1, "One", "00:00:00.000000000", "", 0}});
  TempDir out;
  const std::string id = std::to_string(block.Fid(1));
  const auto run = [&](const std::string& last) {
    return RunCliOn(server.folder(), {"--user=faults", "--pass=pw", "--mid=" + id, last});
  };
  const auto run_info = [&] { return RunCliOn(server.folder(), {"--user=faults", "--pass=pw", "--mid=" + id}); };

  block.Root("ALTER TABLE kapitel DROP COLUMN ordered; ALTER TABLE filme DROP COLUMN rang;");
  EXPECT_EQ(run("--xml=" + out / "damaged"), "Field not found : \"ordered\"\r\n");
  EXPECT_FALSE(fs::exists(out / "damaged.xml"));
  EXPECT_EQ(run_info(),
            "movie information:\r\ntitle   : Damaged\r\nepisode : \r\nnote    : \r\ntype    : \r\nlanguage: \r\n"
            "error: Field not found : \"rang\"\r\n");
  EXPECT_TRUE(block.LogRows().empty());

  // The file is written before the log insert fails, and stays.
  block.Root("DROP TABLE logs;");
  const std::string schema = test_support::ChapterSchema(server.folder());
  EXPECT_EQ(run("--ogg=" + out / "kept"), "Error executing query: Table '" + schema + ".logs' doesn't exist\r\n");
  EXPECT_EQ(ReadFile(out / "kept.txt"), "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=One\r\n");

  block.Root("DROP TABLE filme;");
  EXPECT_EQ(RunCliOn(server.folder(), {"--user=faults", "--pass=pw", "--range=1"}),
            "mid: title/episode playtime type chapters\r\n\r\nerror: Error executing query: Table '" + schema +
                ".filme' doesn't exist\r\n");

  block.Root("REVOKE ALL PRIVILEGES, GRANT OPTION FROM '" + schema + "'@'localhost';");
  EXPECT_EQ(run_info(), "error: failed to select database: Access denied for user '" + schema +
                            "'@'localhost' to database '" + schema + "'\r\n");

  block.Root("ALTER USER '" + schema + "'@'localhost' IDENTIFIED BY 'another password';");
  EXPECT_EQ(run_info(), "error: Server connect failed.\r\n");
}

// The peak memory (kB) of one run of the program, as the kernel counted it, and its output.
struct Measured {
  std::string out;
  long peak_kb = 0;
};

Measured RunMeasured(const std::string& server_folder, const std::vector<std::string>& args) {
  RunOptions options;
  options.program = "/usr/bin/time";
  options.env = {{"MYSQL_UNIX_PORT", server_folder + "/sock"}, {"LC_ALL", "C.UTF-8"}};
  std::vector<std::string> timed = {"-f", "peak %M", test_support::BuiltProgram().string()};
  timed.insert(timed.end(), args.begin(), args.end());
  const test_support::ProgramResult result = test_support::RunProgram(timed, options);
  const std::size_t at = result.err.rfind("peak ");
  return {result.out, at == std::string::npos ? -1 : std::stol(result.err.substr(at + 5))};
}

// The peak memory allowed: 64 MiB, or what the address sanitizer's shadow memory and
// quarantine add to that in a sanitizer build (about 200 MB for a 20 MB value).
#if defined(TESSELLA_ADDRESS_SANITIZER)
constexpr long kMostPeakKb = 384L * 1024;
#else
constexpr long kMostPeakKb = 64L * 1024;
#endif

// A server that sends more than any real movie holds (its data damaged, or not the chapter
// database's own server at all) ends the operation with one line, writes no file and no
// log row, and takes little memory: 300,000 chapter rows, and a value of 20 MB.
TEST(DatabaseFaults, AResultBeyondTheBoundsEndsTheOperationInLittleMemory) {
  TESSELLA_NEED_DATABASE();
  if (!fs::exists("/usr/bin/time")) GTEST_SKIP() << "/usr/bin/time (Debian package time) not installed";
  PrivateServer server;
  DatabaseBlock block(152, server.folder());
  block.AddUser("bounds", "pw");
  block.AddMovie({block.Fid(1), "Endless"});
  block.AddMovie({block.Fid(2), "Huge note"});
  block.Root("INSERT INTO kapitel (k_fid,version,kapnr,kapname,stime,etime,hidden,ordered) SELECT " +
             std::to_string(block.Fid(1)) +
             ",1,seq,CONCAT('Chapter ',seq),'00:00:01.000000000','',0,0 FROM seq_1_to_300000;"
             "SET GLOBAL max_allowed_packet=67108864;");
  block.Root("ALTER TABLE filme MODIFY notiz LONGTEXT NULL; UPDATE filme SET notiz=REPEAT('x',20971520) WHERE fid=" +
             std::to_string(block.Fid(2)) + ";");
  TempDir out;
  const std::string too_large = "The chapter database sent a result that is too large.\r\n";
  const std::string login[] = {"--user=bounds", "--pass=pw"};
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{login[0], login[1], "--mid=" + std::to_string(block.Fid(1)), "--xml=" + out / "endless"}, too_large},
      {{login[0], login[1], "--mid=" + std::to_string(block.Fid(1)), "--ogg=" + out / "endless"}, too_large},
      // The client library refuses the packet and drops the connection.
      {{login[0], login[1], "--mid=" + std::to_string(block.Fid(2))},
       "error: Error executing query: Lost connection to server during query\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Measured measured = RunMeasured(server.folder(), c.args);
    EXPECT_EQ(measured.out, c.out);
    EXPECT_GT(measured.peak_kb, 0);
    EXPECT_LT(measured.peak_kb, kMostPeakKb) << "kB at the peak";
    std::cout << c.args.back() << ": peak " << measured.peak_kb << " kB\n";
  }
  EXPECT_TRUE(fs::is_empty(out.path()));
  EXPECT_TRUE(block.LogRows().empty());
}

}  // namespace
