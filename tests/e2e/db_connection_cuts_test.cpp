// A named export whose connection to the server is cut at every point of its run, one
// cut per run: before the login, in the middle of a query, with the log row sent and its
// commit unanswered. Whatever the point, the run tells the truth: success is printed only
// with the file written and exactly one log row; a log row is never written twice, nor
// without its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fixtures/mpls_builder.h"
#include "support/cut_proxy.h"
#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

using test_support::CutProxy;
using test_support::DatabaseBlock;
using test_support::RunOptions;

struct CutRun {
  int chunks = 0;  // the chunks the relay passed on
  bool cut = false;
  int connections = 0;
  bool printed_success = false;
  bool file_written = false;
  std::size_t log_rows = 0;
  std::string printed;
};

class ConnectionCuts {
 public:
  ConnectionCuts() : block_(193) {
    block_.AddUser("cut193", "pw193");
    block_.AddMovie({block_.Fid(1), "Severed"});
    block_.AddChapters(block_.Fid(1), {{1, 1, "Opening", "", "", 0, 0}});
    fixtures::WriteOneChapterMpls(folder_ / "disc/BDMV/PLAYLIST/00800.mpls", 600);
  }

  // One named export through a relay that cuts after `cut_after` chunks (0: never), into
  // a file of its own.
  CutRun Export(int cut_after) {
    const std::size_t rows_before = block_.LogRows().size();
    const std::string out = folder_ / ("out" + std::to_string(cut_after));
    CutProxy proxy(test_support::ServerPort(block_.server_folder()), cut_after);
    RunOptions options;
    options.program = TESSELLA_PROGRAM_TCP;
    options.env.emplace("MYSQL_TCP_PORT", proxy.port());
    options.env.emplace("LC_ALL", "C.UTF-8");
    const auto result = test_support::RunProgram({folder_ / "disc/BDMV", "00800", "--ogg=" + out, "--user=cut193",
                                                  "--pass=pw193", "--mid=" + std::to_string(block_.Fid(1))},
                                                 options);
    CutRun cut_run;
    cut_run.chunks = proxy.Chunks();
    cut_run.cut = proxy.Cut();
    cut_run.connections = proxy.Connections();
    cut_run.printed = result.out + result.err;
    cut_run.printed_success = result.exit_code == 0 && result.out.empty();
    cut_run.file_written = std::filesystem::exists(out + ".txt");
    cut_run.log_rows = block_.LogRows().size() - rows_before;
    return cut_run;
  }

 private:
  DatabaseBlock block_;
  test_support::TempDir folder_;
};

// The sweep goes on until two runs in a row end before their cut: how many chunks a run
// takes varies by a few (its goodbye, TLS records sent together or apart).
TEST(DatabaseConnectionCuts, EveryCutOfANamedExportLeavesFileLogAndWordsInAgreement) {
  TESSELLA_NEED_DATABASE();
  ConnectionCuts cuts;
  const CutRun whole = cuts.Export(0);
  const int chunks = whole.chunks;
  ASSERT_TRUE(whole.printed_success && whole.file_written && whole.log_rows == 1) << whole.printed;
  std::vector<std::string> disagreements;
  int made = 0;
  int succeeded = 0;
  int reconnected = 0;
  for (int cut_after = 1, uncut_in_a_row = 0; uncut_in_a_row < 2 && cut_after < 200; ++cut_after) {
    const CutRun run = cuts.Export(cut_after);
    uncut_in_a_row = run.cut ? 0 : uncut_in_a_row + 1;
    if (!run.cut) continue;
    ++made;
    const bool agree = run.log_rows <= 1 && (run.log_rows == 0 || run.file_written) &&
                       run.printed_success == (run.file_written && run.log_rows == 1);
    if (!agree) {
      disagreements.push_back("cut after chunk " + std::to_string(cut_after) + ": " +
                              (run.file_written ? "file, " : "no file, ") + std::to_string(run.log_rows) +
                              " log rows, printed \"" + run.printed + "\"");
    }
    if (run.printed_success) ++succeeded;
    if (run.connections > 1) ++reconnected;
  }
  EXPECT_EQ(disagreements, std::vector<std::string>{});
  // Far fewer cuts than a whole run's chunks would mean runs ended early: the sweep missed its points.
  EXPECT_GE(made, chunks / 2) << "a whole run took " << chunks << " chunks";
  std::cout << "a run of " << chunks << " chunks cut at each of " << made << " points: " << succeeded
            << " exports succeeded, " << made - succeeded << " failed with their message; " << reconnected
            << " connected again\n";
}

}  // namespace
