// A crowd exporting against a three-node Galera cluster while one node stops: the program
// is built with the three nodes as its server list, every export succeeds, and each is
// logged exactly once. And a cluster that lost its quorum. Needs the cluster that ctest starts for the run
// (`scripts/private-mariadb cluster DIR 3 --port=auto`, on free ports it writes to DIR/ports).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/database.h"
#include "support/export_burst.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

using test_support::DatabaseBlock;
using test_support::ExportBurst;
using test_support::ReadFile;
using test_support::RunOptions;

std::string ClusterFolder() {
  const std::string folder = test_support::ServiceFolder("cluster");
  return std::filesystem::exists(folder + "/ports") ? folder : "";
}

// The client port of each node of the cluster, as it started.
std::vector<std::string> ClusterPorts(const std::string& cluster) {
  std::vector<std::string> ports;
  const std::string text = ReadFile(cluster + "/ports");
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    ports.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return ports;
}

// The program with the cluster's nodes as its server list, in a site settings file beside
// a copy of it in `folder`, with `more` settings lines.
std::filesystem::path ClusterProgram(const std::string& cluster, const std::filesystem::path& folder,
                                     const std::string& more = "") {
  std::string hosts;
  for (const std::string& port : ClusterPorts(cluster)) hosts += (hosts.empty() ? "" : ",") + ("127.0.0.1:" + port);
  const std::filesystem::path program = test_support::CopyProgramTo(folder, true);
  test_support::WriteFile(folder / "site.conf", "host = " + hosts + "\n" + more);
  std::filesystem::permissions(folder / "site.conf", std::filesystem::perms(0644));
  return program;
}

struct StopCase {
  int signal;
  int node;   // the node stopped (node 1 seeds and counts)
  int block;  // the test's database block
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << "signal " << stop.signal << " to node " << stop.node; }

class DatabaseCluster : public ::testing::TestWithParam<StopCase> {};

// The cluster for one test process at a time: an exclusive lock on a file in its folder,
// held until the test ends (the system lets it go should the process die).
class ClusterTurn {
 public:
  explicit ClusterTurn(const std::string& cluster) : fd_(open((cluster + "/turn").c_str(), O_RDWR | O_CREAT, 0600)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot take the cluster's turn lock");
  }
  ~ClusterTurn() { close(fd_); }
  ClusterTurn(const ClusterTurn&) = delete;
  ClusterTurn& operator=(const ClusterTurn&) = delete;

 private:
  int fd_;
};

TEST_P(DatabaseCluster, ThreeHundredExportsWhileANodeStopsAllSucceedAndAreLoggedOnce) {
  const std::string cluster = ClusterFolder();
  if (cluster.empty()) {
    GTEST_SKIP() << "no test cluster (ctest starts one in plain builds where Galera is installed)";
  }
  // Each case stops a node of the one cluster: two at once would leave it without a quorum.
  // ctest runs the cases side by side, so they take turns here.
  const ClusterTurn turn(cluster);
  const StopCase stop = GetParam();
  const std::string node = cluster + "/" + std::to_string(stop.node);
  DatabaseBlock block(stop.block, cluster + "/1");
  ExportBurst burst(block, 300);

  const test_support::TempDir program_folder;
  RunOptions options;
  options.program = ClusterProgram(cluster, program_folder.path());
  std::future<void> running = std::async(std::launch::async, [&] { burst.Run(options); });
  // Mid-burst: once a tenth of the exports are logged, the node goes. While the crowd
  // fills the server's connections, the count may be refused too.
  const auto logged = [&] {
    try {
      return block.LogRows().size();
    } catch (const std::runtime_error&) {
      return std::size_t{0};
    }
  };
  for (int i = 0; i < 600 && logged() < 30; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const pid_t pid = std::stoi(ReadFile(node + "/pid"));
  EXPECT_EQ(kill(pid, stop.signal), 0);
  running.get();

  EXPECT_EQ(burst.Failures(), std::vector<std::string>{});
  EXPECT_EQ(burst.LogRowsNotOnePerExport(), std::vector<std::string>{});

  // The node comes back for whatever runs next.
  for (int i = 0; i < 300 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RunOptions script;
  script.program = test_support::SourcePath("scripts/private-mariadb");
  const test_support::ProgramResult rejoined =
      test_support::RunProgram({"rejoin", cluster, std::to_string(stop.node)}, script);
  EXPECT_EQ(rejoined.exit_code, 0) << rejoined.err;
}

// A cluster that lost two of its three nodes has no quorum: its last node takes
// connections and selects the schema, but refuses every statement with a table (1047).
// A listing waits for a node that serves through the connect budget (three times the
// settings' timeout: 15 s for the program used here), like a connect to a busy server, then prints the statement's
// failure as it always did and names the node and its state on standard error. The cluster is made whole again for what
// runs next: rejoining refuses (quickly) while the last node has no quorum, bootstrapping it makes it serve, and the
// others rejoin it.
TEST(DatabaseClusterQuorum, AListingWithoutQuorumWaitsTheBudgetAndNamesTheNode) {
  const std::string cluster = ClusterFolder();
  if (cluster.empty()) {
    GTEST_SKIP() << "no test cluster (ctest starts one in plain builds where Galera is installed)";
  }
  const ClusterTurn turn(cluster);
  const std::string first = cluster + "/1";
  DatabaseBlock block(197, first);
  block.AddUser("quorum197", "pw");
  block.AddMovie({block.Fid(1), "Quorum"});
  const test_support::TempDir program_folder;
  const test_support::TempDir quick_folder;
  RunOptions options;
  options.program = ClusterProgram(cluster, program_folder.path());
  const std::vector<std::string> listing{"--user=quorum197", "--pass=pw", "--range=" + std::to_string(block.Fid(1))};
  const std::string served = test_support::RunProgram(listing, options).out;
  // A timeout of 5 s: a connect budget of 15 s instead of 90 s.
  options.program = ClusterProgram(cluster, quick_folder.path(), "timeout = 5\n");
  ASSERT_NE(served.find("Quorum"), std::string::npos) << served;

  for (const int node : {2, 3}) {
    const pid_t pid = std::stoi(ReadFile(cluster + "/" + std::to_string(node) + "/pid"));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
  }
  // The last node notices its peers are gone after Galera's suspect time-out (about 5 s).
  const auto cluster_status = [&] {
    try {
      const test_support::SqlRows rows = block.Root("SHOW STATUS LIKE 'wsrep_cluster_status'");
      return rows.empty() || rows[0].size() < 2 ? std::string() : rows[0][1];
    } catch (const std::runtime_error&) {
      return std::string();
    }
  };
  for (int i = 0; i < 600 && cluster_status() != "non-Primary"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(cluster_status(), "non-Primary");

  const auto start = std::chrono::steady_clock::now();
  const test_support::ProgramResult refused = test_support::RunProgram(listing, options);
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(refused.out, "error: Error executing query: WSREP has not yet prepared node for application use\r\n");
  EXPECT_GE(spent, std::chrono::seconds(14)) << "gave up before the connect budget (15 s) was spent";
  EXPECT_LT(spent, std::chrono::seconds(30)) << "waited beyond the connect budget (15 s)";
  EXPECT_EQ(refused.err.rfind("tessellaPilotCLI: no node of the chapter database serves statements: ", 0), 0U)
      << refused.err;
  EXPECT_NE(refused.err.find("127.0.0.1:" + ClusterPorts(cluster).at(0) + ": not ready: a cluster node without quorum"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("wsrep_cluster_status=non-Primary"), std::string::npos) << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;

  RunOptions script;
  script.program = test_support::SourcePath("scripts/private-mariadb");
  const auto rejoin_start = std::chrono::steady_clock::now();
  const test_support::ProgramResult no_quorum = test_support::RunProgram({"rejoin", cluster, "2"}, script);
  EXPECT_NE(no_quorum.exit_code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - rejoin_start, std::chrono::seconds(30));
  EXPECT_NE(no_quorum.err.find("cluster node 1 has no quorum"), std::string::npos) << no_quorum.err;
  EXPECT_NE(no_quorum.err.find("scripts/private-mariadb bootstrap " + cluster + " 1"), std::string::npos)
      << no_quorum.err;

  const test_support::ProgramResult bootstrapped = test_support::RunProgram({"bootstrap", cluster, "1"}, script);
  EXPECT_EQ(bootstrapped.exit_code, 0) << bootstrapped.err;
  EXPECT_EQ(test_support::RunProgram(listing, options).out, served);
  for (const char* node : {"2", "3"}) {
    const test_support::ProgramResult rejoined = test_support::RunProgram({"rejoin", cluster, node}, script);
    EXPECT_EQ(rejoined.exit_code, 0) << rejoined.err;
  }
  EXPECT_EQ(block.Root("SHOW STATUS LIKE 'wsrep_cluster_size'"), (test_support::SqlRows{{"wsrep_cluster_size", "3"}}));
}

INSTANTIATE_TEST_SUITE_P(StoppedNode, DatabaseCluster,
                         ::testing::Values(StopCase{SIGTERM, 2, 195}, StopCase{SIGKILL, 3, 196}),
                         [](const ::testing::TestParamInfo<StopCase>& stop_case) {
                           return std::string(stop_case.param.signal == SIGTERM ? "Sigterm" : "Sigkill");
                         });

}  // namespace
