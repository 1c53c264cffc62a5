// A named export whose connection to the server fails at every point of its run, in each
// of three ways (one cut, every connection cut, a server gone silent): before the login,
// in the middle of a query, with the log row sent and its commit unanswered. Whatever the
// point, the run tells the truth: success is printed only with the file written and
// exactly one log row; a log row is never written twice, nor without its file; a file
// without its log row comes with a failure line and the cause that says so.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/mpls_builder.h"
#include "support/cut_proxy.h"
#include "support/database.h"
#include "support/loopback.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

using test_support::CutProxy;
using test_support::DatabaseBlock;
using test_support::RunOptions;

// The cause's end when a written file's log row may be missing.
constexpr const char* kMayNotBeLogged = "is written and kept, but its export may not be logged";

struct SweepMode {
  const char* name;
  CutProxy::Failure failure;
  int block;
  // Runs at once: each mostly waits (for its limits or between reconnects).
  int side_by_side;
  // The longest a run may take before the test ends it: the program's limits (1 s of
  // silence, 2 s an exchange, 3 s to connect, 8 reconnects after growing waits) end it
  // well before.
  std::chrono::seconds longest_run;
  // Whether some connection always stays whole, so that after a commit whose answer was
  // lost the program can always ask whether its row was written. Where none does, a
  // written and logged export may end with a failure line whose cause says that it may not
  // be logged: the program could not tell.
  bool can_always_ask;
};

struct SweepRun {
  int cut_after = 0;
  int chunks = 0;  // the chunks the relay passed on
  bool cut = false;
  int connections = 0;
  test_support::ProgramResult result;
  bool file_written = false;
  int log_rows = 0;
  double seconds = 0;

  bool PrintedSuccess() const { return result.exit_code == 0 && result.out.empty(); }
  bool SaysMayNotBeLogged() const { return result.err.find(kMayNotBeLogged) != std::string::npos; }
};

// What a run did that a truthful program never does; empty when it agrees with itself.
std::string Disagreement(const SweepRun& run, const SweepMode& mode) {
  if (run.result.killed || run.result.exit_code != 0) {
    return "did not end by itself within " + std::to_string(mode.longest_run.count()) + " s";
  }
  if (run.log_rows > 1) return "its export logged " + std::to_string(run.log_rows) + " times";
  if (run.log_rows == 1 && !run.file_written) return "a log row without its file";
  if (run.PrintedSuccess()) {
    return run.file_written && run.log_rows == 1 ? std::string() : "success printed without its file and log row";
  }
  if (!run.file_written && run.SaysMayNotBeLogged()) return "a cause that names a file it did not write";
  if (run.file_written && run.log_rows == 0 && !run.SaysMayNotBeLogged()) {
    return "a file without its log row, and no cause that says so";
  }
  if (run.file_written && run.log_rows == 1 && (mode.can_always_ask || !run.SaysMayNotBeLogged())) {
    return "a failure printed for an export that is written and logged";
  }
  return std::string();
}

// The mode's name in the test's name and in ctest's list.
void PrintTo(const SweepMode& mode, std::ostream* out) { *out << mode.name; }

class ConnectionCuts : public ::testing::TestWithParam<SweepMode> {
 protected:
  ConnectionCuts() : block_(GetParam().block) {
    user_ = "cut" + std::to_string(GetParam().block);
    block_.AddUser(user_, "pw");
    fixtures::WriteOneChapterMpls(folder_ / "disc/BDMV/PLAYLIST/00800.mpls", 600);
  }

  // A movie with one named chapter for each point of the sweep (its own, so that each
  // run's log rows are told apart from those of the runs beside it), and one for the
  // whole run (point 0).
  void AddMovies(int points) {
    std::string movies = "INSERT INTO filme (fid,title) VALUES ";
    std::string chapters = "INSERT INTO kapitel (k_fid,version,kapnr,kapname) VALUES ";
    for (int point = 0; point <= points; ++point) {
      const std::string fid = std::to_string(block_.Fid(point));
      movies += (point > 0 ? ",(" : "(") + fid + ",'Severed')";
      chapters += (point > 0 ? ",(" : "(") + fid + ",1,1,'Opening')";
    }
    block_.Root(movies + ";" + chapters + ";");
  }

  // One named export of the point's movie through a relay that fails after `cut_after`
  // chunks (0: never), into a file of its own. Its log rows are counted later
  // (LogRowsByPoint).
  SweepRun Export(int cut_after) {
    const auto start = std::chrono::steady_clock::now();
    const std::string out = folder_ / ("out" + std::to_string(cut_after));
    SweepRun run;
    run.cut_after = cut_after;
    {
      CutProxy proxy(test_support::ServerPort(block_.server_folder()), cut_after, GetParam().failure);
      RunOptions options;
      options.program = TESSELLA_PROGRAM_TCP_QUICK;
      options.env.emplace("MYSQL_TCP_PORT", proxy.port());
      options.env.emplace("LC_ALL", "C.UTF-8");
      options.kill_after = GetParam().longest_run;
      run.result = test_support::RunProgram({folder_ / "disc/BDMV", "00800", "--ogg=" + out, "--user=" + user_,
                                             "--pass=pw", "--mid=" + std::to_string(block_.Fid(cut_after))},
                                            options);
      run.chunks = proxy.Chunks();
      run.cut = proxy.Cut();
      run.connections = proxy.Connections();
    }  // the proxy ends: a transaction it held open is rolled back before the rows are read
    run.file_written = std::filesystem::exists(out + ".txt");
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
  }

  // The log rows of each point's movie.
  std::map<int, int> LogRowsByPoint() const {
    std::map<int, int> rows;
    for (const auto& row : block_.LogRows()) {
      const std::string& text = row.at(3);  // "fid=<movie>:down>CLI:BD>ogg"
      const std::size_t colon = text.find(':');
      if (text.rfind("fid=", 0) == 0 && colon != std::string::npos) {
        ++rows[std::stoi(text.substr(4, colon - 4)) - block_.Fid(0)];
      }
    }
    return rows;
  }

  // Runs the points 1 to `last`, GetParam().side_by_side at once.
  std::vector<SweepRun> Sweep(int last) {
    std::vector<SweepRun> runs(static_cast<std::size_t>(last));
    std::atomic<int> next{1};
    std::mutex trouble_mutex;
    std::vector<std::string> trouble;  // runs the test could not make
    std::vector<std::thread> lanes;
    lanes.reserve(static_cast<std::size_t>(GetParam().side_by_side));
    for (int lane = 0; lane < GetParam().side_by_side; ++lane) {
      lanes.emplace_back([&] {
        for (int point = next++; point <= last; point = next++) {
          try {
            runs[static_cast<std::size_t>(point - 1)] = Export(point);
          } catch (const std::exception& error) {
            const std::lock_guard lock(trouble_mutex);
            trouble.push_back("point " + std::to_string(point) + ": " + error.what());
          }
        }
      });
    }
    for (std::thread& lane : lanes) lane.join();
    EXPECT_EQ(trouble, std::vector<std::string>{});
    const std::map<int, int> rows = LogRowsByPoint();
    for (SweepRun& run : runs) {
      const auto found = rows.find(run.cut_after);
      run.log_rows = found == rows.end() ? 0 : found->second;
    }
    return runs;
  }

 private:
  DatabaseBlock block_;
  std::string user_;
  test_support::TempDir folder_;
};

// How many chunks a whole run takes varies by a few (its goodbye, TLS records sent together
// or apart): the sweep goes this far past it, and its last points end before their cut.
constexpr int kPointsPastAWholeRun = 6;

TEST_P(ConnectionCuts, EveryPointOfANamedExportLeavesFileLogAndWordsInAgreement) {
  TESSELLA_NEED_DATABASE();
  const SweepMode& mode = GetParam();
  AddMovies(200);
  SweepRun whole = Export(0);
  const int chunks = whole.chunks;
  whole.log_rows = LogRowsByPoint()[0];
  ASSERT_TRUE(whole.PrintedSuccess() && whole.file_written && whole.log_rows == 1)
      << whole.result.out << whole.result.err;
  ASSERT_LT(chunks + kPointsPastAWholeRun, 200);

  const auto start = std::chrono::steady_clock::now();
  const std::vector<SweepRun> runs = Sweep(chunks + kPointsPastAWholeRun);
  const double sweep_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::vector<std::string> disagreements;
  int made = 0;
  int succeeded = 0;
  int untold = 0;
  int reconnected = 0;
  double longest = 0;
  for (const SweepRun& run : runs) {
    longest = std::max(longest, run.seconds);
    if (!run.cut) continue;
    ++made;
    if (const std::string wrong = Disagreement(run, mode); !wrong.empty()) {
      disagreements.push_back("failure after chunk " + std::to_string(run.cut_after) + ": " + wrong + " (" +
                              (run.file_written ? "file, " : "no file, ") + std::to_string(run.log_rows) +
                              " log rows, printed \"" + run.result.out + run.result.err + "\")");
    }
    if (run.PrintedSuccess()) ++succeeded;
    if (!run.PrintedSuccess() && run.log_rows == 1) ++untold;
    if (run.connections > 1) ++reconnected;
  }
  EXPECT_EQ(disagreements, std::vector<std::string>{});
  // Far fewer failures than a whole run's chunks would mean runs ended early: the sweep
  // missed its points. Its last points end before their failure, or it stopped short.
  EXPECT_GE(made, chunks / 2) << "a whole run took " << chunks << " chunks";
  EXPECT_FALSE(runs.back().cut || runs[runs.size() - 2].cut) << "the sweep ends before the runs do";
  std::cout << std::fixed << std::setprecision(1) << mode.name << ": failed at " << made << " points of a run of "
            << chunks << " chunks: " << succeeded << " exports succeeded, " << made - succeeded
            << " failed with their message (" << untold << " of them logged, which the program could not tell), "
            << reconnected << " connected again; the longest run took " << longest << " s, the sweep " << sweep_seconds
            << " s with " << mode.side_by_side << " runs at once\n";
}

// Each mode's block of the test database, and how many of its runs go at once: the
// program's account takes 20 connections, shared with the tests running beside these.
const SweepMode kSweepModes[] = {
    {"OneCut", CutProxy::Failure::kOneCut, 193, 4, std::chrono::seconds(30), true},
    // A run whose every connection breaks in its statements connects 8 times again, after
    // waits that grow to 8 s: 13 to 31 s here, nearly all of it waiting.
    {"EveryConnectionCut", CutProxy::Failure::kEveryConnectionCut, 194, 8, std::chrono::seconds(90), false},
    // A silent server is met at the limits, not waited out: about 1 to 2.5 s a run.
    {"BlackHole", CutProxy::Failure::kBlackHole, 198, 6, std::chrono::seconds(10), false},
};
INSTANTIATE_TEST_SUITE_P(DatabaseConnectionCuts, ConnectionCuts, ::testing::ValuesIn(kSweepModes),
                         [](const ::testing::TestParamInfo<SweepMode>& mode) { return std::string(mode.param.name); });

// A server on 127.0.0.1 that sends back whatever it reads, on every connection: the
// other end of the relay, to see what the relay passes on.
class EchoServer {
 public:
  EchoServer() : listener_(test_support::ListenOnLoopback(4)), serving_([this] { Serve(); }) {}
  ~EchoServer() {
    stop_ = true;
    serving_.join();
    for (const pollfd& p : fds_) close(p.fd);
  }
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  const std::string& port() const { return listener_.port; }

 private:
  void Serve() {
    test_support::IgnoreBrokenPipesInThisThread();
    fds_.push_back({listener_.fd, POLLIN, 0});
    while (!stop_) {
      if (poll(fds_.data(), fds_.size(), 50) <= 0) continue;
      for (std::size_t i = fds_.size() - 1; i > 0; --i) {
        if (fds_[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds_[i].fd, buffer, sizeof buffer);
        if (n > 0 && test_support::WriteAll(fds_[i].fd, std::string(buffer, static_cast<std::size_t>(n)))) continue;
        close(fds_[i].fd);
        fds_.erase(fds_.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (fds_[0].revents != 0) {
        if (const int client = accept(listener_.fd, nullptr, nullptr); client >= 0) fds_.push_back({client, POLLIN, 0});
      }
    }
  }

  test_support::Listener listener_;
  std::atomic<bool> stop_{false};
  std::vector<pollfd> fds_;  // the listener, then a connection each
  std::thread serving_;
};

// Sends `text` and returns what comes back: the bytes, "closed" when the relay hung up,
// "silence" when nothing comes within half a second.
std::string Answer(int fd, const std::string& text) {
  if (!test_support::WriteAll(fd, text)) return "closed";
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 500) <= 0) return "silence";
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "closed";
}

// The relay that the sweep relies on, failing after two chunks (a message and its echo):
// what a connection open at the failure and one opened after it get.
TEST(CutProxy, EachFailureComesRightAfterItsChunkOnTheConnectionsItNames) {
  test_support::IgnoreBrokenPipesInThisThread();
  struct Case {
    CutProxy::Failure failure;
    std::vector<std::string> first;   // answers on the connection of the first two chunks
    std::vector<std::string> second;  // answers on the next connection
  };
  const Case cases[] = {
      {CutProxy::Failure::kOneCut, {"a", "closed"}, {"c", "d", "e"}},
      {CutProxy::Failure::kEveryConnectionCut, {"a", "closed"}, {"c", "closed"}},
      // Silent both ways, and never closed.
      {CutProxy::Failure::kBlackHole, {"a", "silence", "silence"}, {"silence", "silence"}},
  };
  for (const Case& c : cases) {
    EchoServer server;
    CutProxy proxy(server.port(), 2, c.failure);
    std::vector<std::vector<std::string>> answers(2);
    std::vector<int> connections;
    for (std::size_t n = 0; n < 2; ++n) {
      connections.push_back(test_support::ConnectToLoopback(proxy.port()));
      const auto& expected = n == 0 ? c.first : c.second;
      for (std::size_t i = 0; i < expected.size(); ++i)
        answers[n].push_back(Answer(connections[n], {char('a' + 2 * n + i)}));
    }
    EXPECT_EQ(answers[0], c.first) << static_cast<int>(c.failure);
    EXPECT_EQ(answers[1], c.second) << static_cast<int>(c.failure);
    EXPECT_TRUE(proxy.Cut());
    EXPECT_EQ(proxy.Connections(), 2);
    for (const int fd : connections) close(fd);
  }
}

}  // namespace
