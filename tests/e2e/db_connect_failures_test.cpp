// What a user meets when the chapter database cannot be reached: the fixed line on
// standard output, one line naming the server tried and the cause on standard error, and
// how long it takes. A server that is not there is reported in seconds; a busy one is
// waited for, silently when no one watches standard error.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/mpls_builder.h"
#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::DatabaseBlock;
using test_support::PrivateServer;
using test_support::ProgramResult;
using test_support::RunOptions;
using test_support::TempDir;

// A password unlikely to occur anywhere else, so each failure run can check that standard error
// never echoes it.
const std::string kPassword = "Pa55-not-shown";

// A TCP port on 127.0.0.1 that nothing listens on (taken from the system, then let go).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zero-initialised, so sin_port is 0 and bind lets the system choose a free loopback port, which
  // getsockname then reads back into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    // If bind or getsockname fails, port 1 is returned instead.
    return 1;
  }
  // Closing lets the port go again, so connecting to it is refused while nothing else has taken
  // it.
  close(fd);
  return ntohs(address.sin_port);
}

struct Timed {
  ProgramResult result;
  double seconds;
};

// Times the whole run on the steady clock, program start included, so clock adjustments cannot
// skew the limits checked against it.
Timed RunTimed(const std::vector<std::string>& args, const RunOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  ProgramResult result = test_support::RunCliWithCause(args, options);
  return {result, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

TEST(ConnectFailures, ServersNotThereAreReportedInSecondsWithTheirCause) {
  TempDir disc;
  fixtures::WriteOneChapterMpls(disc.path() / "BDMV/PLAYLIST/00800.mpls", 60);
  // A path in the temporary folder that is never created, so the socket connection finds no file
  // there.
  const std::string socket = disc / "no-server.sock";
  const std::string port = std::to_string(FreePort());
  struct Case {
    const char* what;
    fs::path program;
    std::vector<std::string> causes;  // each server's, in the one line
  } cases[] = {
      {"missing socket", test_support::BuiltProgram(), {"localhost (socket " + socket + "): no socket file"}},
      {"refused TCP port", TESSELLA_PROGRAM_TCP, {"127.0.0.1:" + port + ": connection refused"}},
      {"unknown host", TESSELLA_PROGRAM_UNKNOWN_HOST, {"no-such-host.invalid:" + port + ": unknown host name"}},
      {"every entry of a list (tried from a random one)",
       TESSELLA_PROGRAM_LIST,
       {"127.0.0.1:1: connection refused (no server listens there)",
        "localhost (socket " + socket + "): no socket file"}},
  };
  // A listing with three arguments and a named OGG export from the disc. The expected standard
  // output is told apart by that count of three.
  const std::vector<std::vector<std::string>> commands = {
      {"--user=u", "--pass=" + kPassword, "--range=1"},
      {disc / "BDMV", "00800", "--ogg=" + disc / "film", "--user=u", "--pass=" + kPassword, "--mid=1"},
  };
  // All four cases times two commands, eight runs, start at once on their own threads, so the
  // waits overlap while each run is still timed on its own.
  std::vector<std::future<Timed>> runs;
  for (const auto& c : cases) {
    RunOptions options;
    options.program = c.program;
    options.env = {{"MYSQL_UNIX_PORT", socket}, {"MYSQL_TCP_PORT", port}};
    for (const auto& command : commands) {
      runs.push_back(std::async(std::launch::async, [command, options] { return RunTimed(command, options); }));
    }
  }
  // The futures are taken back in the order they were pushed, case by case and then command by
  // command, so run walks them in step with the loops.
  std::size_t run = 0;
  for (const auto& c : cases) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(c.what) + ", " + command.back());
      const Timed timed = runs.at(run++).get();
      EXPECT_EQ(timed.result.out,
                command.size() == 3 ? "error: Server connect failed.\r\n" : "Server connect failed.\r\n");
      // rfind from position 0 checks that standard error starts with this prefix.
      EXPECT_EQ(timed.result.err.rfind("tessellaPilotCLI: cannot connect to the chapter database: ", 0), 0U)
          << timed.result.err;
      for (const std::string& cause : c.causes) {
        EXPECT_NE(timed.result.err.find(cause), std::string::npos) << timed.result.err;
      }
      EXPECT_EQ(timed.result.err.find(kPassword), std::string::npos);
      // Exactly one newline: the server tried and the cause share a single line.
      EXPECT_EQ(std::count(timed.result.err.begin(), timed.result.err.end(), '\n'), 1) << timed.result.err;
      EXPECT_LT(timed.seconds, 5.0);
    }
  }
  // A failed connection leaves no exported file behind.
  EXPECT_FALSE(fs::exists(disc / "film.txt"));
}

// The account's one connection is taken; once it is let go the waiting program gets it.
// Standard error is no terminal here, so the wait is silent.
TEST(ConnectFailures, ABusyServerIsWaitedForUntilItFreesUp) {
  TESSELLA_NEED_DATABASE();
  PrivateServer server;
  DatabaseBlock block(158, server.folder());
  block.AddUser("busy158", "pw158");
  block.AddMovie({block.Fid(1), "Waited for"});
  const std::string account = test_support::ChapterSchema(server.folder());
  // With one connection allowed for the account, the holder below blocks every other login until
  // it ends.
  block.Root("ALTER USER '" + account + "'@'localhost' WITH MAX_USER_CONNECTIONS 1;");
  RunOptions client;
  client.program = "/usr/bin/mariadb";
  // The mariadb client logs in as the account and sleeps 4 s, taking its only connection.
  std::future<ProgramResult> holder = std::async(std::launch::async, [&] {
    return test_support::RunProgram({"-S", server.socket(), "-u", account, std::string("-p") + TESSELLA_DB_PASSWORD,
                                     account, "-e", "SELECT SLEEP(4)"},
                                    client);
  });
  const auto held = [&] {
    return block.Root("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" + account + "'")
               .at(0)
               .at(0) == "1";
  };
  // Polls every 50 ms for up to about 5 s until the server lists the holder's connection, so the
  // program starts only once the account is busy.
  for (int i = 0; i < 100 && !held(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(held());
  RunOptions options;
  options.env.emplace("MYSQL_UNIX_PORT", server.socket());
  const Timed timed = RunTimed({"--user=busy158", "--pass=pw158", "--range=" + std::to_string(block.Fid(1))}, options);
  EXPECT_EQ(timed.result.out,
            "mid: title/episode playtime type chapters\r\n\r\n" + std::to_string(block.Fid(1)) + ": Waited for   \r\n");
  EXPECT_EQ(timed.result.err, "");
  // More than 2 s shows the program waited for the holder to let go. The upper bound keeps the
  // wait from going on without end.
  EXPECT_GT(timed.seconds, 2.0);
  EXPECT_LT(timed.seconds, 30.0);
  // The holder ended normally, so its connection was given up by its own end and not taken from
  // it.
  EXPECT_EQ(holder.get().exit_code, 0);
}

}  // namespace
