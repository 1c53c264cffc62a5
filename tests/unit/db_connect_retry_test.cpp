#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connect_retry.h"
#include "support/fake_clock.h"

namespace {

using db::ServerAddress;
using std::chrono::milliseconds;

TEST(ConnectRetry, WhichFailuresPass) {
  struct Case {
    unsigned error;
    bool busy_or_restarting;  // retried while connecting
    bool statement;           // a statement may run again on a new connection
    bool commit;              // a commit may run again
  } cases[] = {
      {1040, true, false, false},   // too many connections
      {1203, true, false, false},   // too many connections of the user
      {1226, true, false, false},   // max_user_connections
      {1053, true, true, false},    // shutdown in progress
      {1047, true, true, false},    // cluster node not serving: the others may commit
      {1927, true, true, false},    // connection killed
      {2002, true, false, false},   // socket: no server, refused, backlog full
      {2003, true, false, false},   // TCP refused
      {2006, true, true, false},    // server gone
      {2013, true, true, false},    // lost connection: during a commit the outcome is unknown
      {1213, false, true, true},    // deadlock or cluster conflict: rolled back
      {1180, false, true, false},   // a cluster node lost its quorum
      {1045, false, false, false},  // wrong account or password
      {2005, false, false, false},  // unknown host
      {2026, false, false, false},  // TLS failure, pin mismatch
      {2059, false, false, false},  // authentication method refused
      {1044, false, false, false},  // no access to the schema
      {1146, false, false, false},  // missing table
      {1969, false, false, false},  // statement time limit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::IsBusyOrRestarting(c.error), c.busy_or_restarting) << c.error;
    EXPECT_EQ(db::IsRepeatableStatementFailure(c.error), c.statement) << c.error;
    EXPECT_EQ(db::IsRepeatableCommitFailure(c.error), c.commit) << c.error;
  }
}

TEST(ConnectRetry, TlsFailuresOfABrokenConnectionAreLostConnections) {
  struct Case {
    unsigned error;
    const char* text;
    unsigned kind;
  } cases[] = {
      {2026, "TLS/SSL error: Broken pipe (32)", 2013},
      {2026, "TLS/SSL error: Connection reset by peer (104)", 2013},
      {2026, "TLS/SSL error: unexpected eof while reading", 2013},
      {2026, "TLS/SSL error: wrong version number", 2013},  // a plain error answer: full or stopping
      {2026, "TLS/SSL error: self-signed certificate", 2026},
      {2026, "Fingerprint verification of server certificate failed", 2026},
      {2026, "SSL connection error: SSL is required, but the server does not support it", 2026},
      {1045, "Access denied for user 'x'@'localhost' (using password: YES)", 1045},
      {2002, "Can't connect to local server through socket '/x/sock' (2)", 2002},
      {2002, "Can't connect to local server through socket '/x/sock' (11)", 2002},  // backlog full
      // A server that does not answer: not tried again.
      {2013, "Lost connection to server at 'handshake: reading initial communication packet', system error: 110", 2000},
      {2003, "Can't connect to server on '10.1.2.3' (110)", 2000},
      {2003, "Can't connect to server on '127.0.0.1' (111)", 2003},  // refused
  };
  for (const auto& c : cases) EXPECT_EQ(db::ConnectErrorKind(c.error, c.text), c.kind) << c.text;
}

TEST(ConnectRetry, BackoffGrowsToItsBoundAndIsSpread) {
  EXPECT_EQ(db::BackoffDelay(0, 1.0), milliseconds(50));
  EXPECT_EQ(db::BackoffDelay(1, 1.0), milliseconds(100));
  EXPECT_EQ(db::BackoffDelay(3, 1.0), milliseconds(400));
  EXPECT_EQ(db::BackoffDelay(6, 1.0), milliseconds(3200));
  EXPECT_EQ(db::BackoffDelay(7, 1.0), milliseconds(6400));
  EXPECT_EQ(db::BackoffDelay(8, 1.0), milliseconds(8000));
  EXPECT_EQ(db::BackoffDelay(1000, 1.0), milliseconds(8000));
  EXPECT_EQ(db::BackoffDelay(3, 0.5), milliseconds(200));
  EXPECT_EQ(db::BackoffDelay(3, 0.0), milliseconds(0));
  EXPECT_EQ(db::BackoffDelay(3, 7.0), milliseconds(400));
}

// A failed connect's state and its description for the user, from the error number and
// the client library's text as measured against real servers and listeners.
TEST(ConnectRetry, FailuresSayWhetherTheServerIsThereAndWhy) {
  using db::ServerState;
  struct Case {
    unsigned error;
    const char* text;
    ServerState state;
    const char* plain;  // the description's beginning
  } cases[] = {
      {2002, "Can't connect to local server through socket '/x/sock' (2)", ServerState::kNotThere, "no socket file"},
      {2002, "Can't connect to local server through socket '/x/sock' (111)", ServerState::kNotThere,
       "connection refused"},
      {2002, "Can't connect to server on '127.0.0.1' (115)", ServerState::kNotThere, "connection refused"},
      {2003, "Can't connect to MySQL server on '127.0.0.1' (10061)", ServerState::kNotThere, "connection refused"},
      {2005, "Unknown server host 'db.invalid' (-2)", ServerState::kNotThere, "unknown host name"},
      {2002, "Can't connect to local server through socket '/x/sock' (11)", ServerState::kBusy, "busy: its socket"},
      {1040, "Too many connections", ServerState::kBusy, "busy: no free connection"},
      {1226, "User 'a' has exceeded the 'max_user_connections' resource", ServerState::kBusy, "busy: no free"},
      {1047, "WSREP has not yet prepared node for application use", ServerState::kBusy,
       "not ready: a cluster node without quorum"},
      {1053, "Server shutdown in progress", ServerState::kBusy, "busy: starting or stopping"},
      {2013, "Lost connection to server during handshake", ServerState::kBusy, "the server closed"},
      {2000, "Can't connect to server on '10.1.2.3' (110)", ServerState::kOther, "timed out"},
      {2026, "TLS/SSL error: unable to get local issuer certificate", ServerState::kOther,
       "certificate not trusted: issued by an unknown CA"},
      {2026, "TLS/SSL error: certificate has expired", ServerState::kOther, "certificate not trusted: expired"},
      {2026, "TLS/SSL error: Validation of SSL server certificate failed", ServerState::kOther,
       "certificate not trusted: it does not name this host"},
      {2026,
       "TLS/SSL error: Server certificate validation failed. A certificate chain could not be built to a trusted "
       "root authority. Error 0x800B010A(CERT_E_CHAINING)",
       ServerState::kOther, "certificate not trusted: issued by an unknown CA"},  // Schannel
      {2026, "SSL connection error: SSL is required, but the server does not support it", ServerState::kOther,
       "the server offers no TLS"},
      {1045, "Access denied for user 'a'@'localhost' (using password: YES)", ServerState::kOther,
       "the server refused the account's login"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::ServerStateOf(c.error, c.text), c.state) << c.text;
    const std::string plain = db::DescribeConnectFailure(c.error, c.text);
    EXPECT_EQ(plain.rfind(c.plain, 0), 0U) << plain;
    EXPECT_NE(plain.find(std::string("[") + c.text + "]"), std::string::npos) << plain;
  }
}

// A connected server serves statements unless its cluster status says otherwise, as
// SHOW STATUS answers on a single server and on Galera nodes in each state (measured on
// MariaDB 10.11 with galera-4: a node whose two peers were killed says non-Primary and
// wsrep_ready OFF, and refuses every statement with a table with 1047).
TEST(ConnectRetry, ANodeServesUnlessItsClusterStatusSaysOtherwise) {
  using Status = std::vector<db::StatusValue>;
  struct Case {
    Status status;
    const char* said;  // NodeNotServing's beginning; "" serves
  } cases[] = {
      {{}, ""},  // a single server
      {{{"wsrep_cluster_status", "Disconnected"}, {"wsrep_local_state_comment", "Initialized"}, {"wsrep_ready", "ON"}},
       ""},  // wsrep off on a server built with it: serves
      {{{"wsrep_cluster_status", "Primary"}, {"wsrep_local_state_comment", "Synced"}, {"wsrep_ready", "ON"}}, ""},
      {{{"wsrep_cluster_status", "Primary"}, {"wsrep_local_state_comment", "Donor/Desynced"}, {"wsrep_ready", "ON"}},
       ""},
      {{{"wsrep_local_state_comment", "Initialized"}, {"wsrep_cluster_status", "non-Primary"}, {"wsrep_ready", "OFF"}},
       "not ready: a cluster node without quorum (or not yet in service) [wsrep_local_state_comment=Initialized, "
       "wsrep_cluster_status=non-Primary, wsrep_ready=OFF]"},
      {{{"wsrep_cluster_status", "Disconnected"}, {"wsrep_ready", "OFF"}}, "not ready: a cluster node without quorum"},
      {{{"wsrep_cluster_status", "Primary"}, {"wsrep_local_state_comment", "Joining"}, {"wsrep_ready", "OFF"}},
       "not ready: a cluster node still joining its cluster [wsrep_cluster_status=Primary, "
       "wsrep_local_state_comment=Joining, wsrep_ready=OFF]"},
  };
  for (const auto& c : cases) {
    const std::string said = db::NodeNotServing(c.status);
    EXPECT_EQ(said.rfind(c.said, 0), 0U) << said;
    EXPECT_EQ(said.empty(), std::string(c.said).empty()) << said;
  }
}

// The attempts made, by host, against servers that answer with scripted errors.
struct Script {
  std::vector<unsigned> answers;  // one per attempt; past the end: connected
  std::vector<std::string> tried;
  db::ServerState state = db::ServerState::kBusy;  // of the numbers that IsBusyOrRestarting passes

  db::ConnectAttempt Attempt() {
    return [this](const ServerAddress& server) {
      tried.push_back(server.host);
      const std::size_t n = tried.size() - 1;
      const unsigned error = n < answers.size() ? answers[n] : 0U;
      const db::ServerState of_error = db::IsBusyOrRestarting(error) ? state : db::ServerState::kOther;
      return db::AttemptOutcome{error, of_error};
    };
  }
};

db::ConnectPatience Patience(milliseconds budget) { return {budget, budget}; }

// While it waits for a busy server the connect tells the notice the time often enough
// for a line every few seconds, however long one backoff wait is (up to 8 s).
TEST(ConnectRetry, TheWaitNoticeHearsTheTimeThroughoutEachWait) {
  const std::vector<ServerAddress> servers{{"a", 0}};
  std::mt19937 random(1);
  std::vector<milliseconds> told;
  const auto busy = [](const ServerAddress&) { return db::AttemptOutcome{1047U, db::ServerState::kBusy}; };
  test_support::FakeClock clock;
  db::ConnectWithRetries(servers, busy, Patience(milliseconds(30000)), random, clock.Clock(),
                         [&](milliseconds spent) { told.push_back(spent); });
  ASSERT_FALSE(told.empty());
  EXPECT_LT(told.front(), milliseconds(300));
  EXPECT_GT(told.back(), milliseconds(29500));
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_LE(told[i] - told[i - 1], milliseconds(250)) << i;
}

TEST(ConnectRetry, BusyServersAreTriedInTurnUntilOneTakesTheConnection) {
  const std::vector<ServerAddress> servers{{"a", 0}, {"b", 0}, {"c", 0}};
  std::mt19937 random(1);
  Script script{{1040, 2003, 1226, 2002, 2013}, {}};
  test_support::FakeClock clock;
  const db::ConnectResult result =
      db::ConnectWithRetries(servers, script.Attempt(), Patience(milliseconds(5000)), random, clock.Clock());
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(clock.waits.size(), 1U);  // one round of the list, then one wait
  EXPECT_EQ(script.tried, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST(ConnectRetry, AnyOtherFailureEndsAtOnce) {
  const std::vector<ServerAddress> servers{{"a", 0}, {"b", 0}};
  for (const unsigned final_error : {1045U, 2005U, 2026U}) {
    std::mt19937 random(1);
    Script script{{1040, final_error}, {}};
    test_support::FakeClock clock;
    const db::ConnectResult result =
        db::ConnectWithRetries(servers, script.Attempt(), Patience(milliseconds(5000)), random, clock.Clock());
    EXPECT_FALSE(result.connected);
    EXPECT_TRUE(clock.waits.empty());
    EXPECT_EQ(result.last_error, final_error);
    EXPECT_EQ(script.tried, (std::vector<std::string>{"a", "b"})) << final_error;
  }
}

TEST(ConnectRetry, TheBudgetEndsTheWaiting) {
  const std::vector<ServerAddress> servers{{"a", 0}};
  std::mt19937 random(1);
  Script script{std::vector<unsigned>(100000, 1226), {}};
  test_support::FakeClock clock;
  const db::ConnectResult result =
      db::ConnectWithRetries(servers, script.Attempt(), Patience(db::kConnectBudget), random, clock.Clock());
  EXPECT_FALSE(result.connected);
  EXPECT_EQ(result.last_error, 1226U);
  // The whole budget and not a moment more: the last wait is cut to what is left.
  EXPECT_EQ(clock.Spent(), db::kConnectBudget);
  // Waits of growing length up to 8 s, not a busy loop.
  EXPECT_GE(script.tried.size(), 12U);
  EXPECT_LT(script.tried.size(), 80U);
  for (const milliseconds wait : clock.waits) EXPECT_LE(wait, milliseconds(8000));
}

// No server there ends the connect after the short budget; one busy answer among them
// brings the whole budget back, and the waits for it are announced.
TEST(ConnectRetry, ServersNotThereEndSoonUnlessOneIsBusy) {
  const std::vector<ServerAddress> servers{{"a", 0}, {"b", 0}};
  const db::ConnectPatience patience{db::kConnectBudget, db::kNotThereBudget};
  struct Case {
    bool one_busy;
    milliseconds spent;
  } cases[] = {{false, db::kNotThereBudget}, {true, db::kConnectBudget}};
  for (const auto& c : cases) {
    std::mt19937 random(1);
    unsigned tries = 0;
    unsigned notices = 0;
    const auto attempt = [&](const ServerAddress& server) {
      const bool busy = c.one_busy && server.host == "b" && tries++ == 0;
      return db::AttemptOutcome{busy ? 1040U : 2002U, busy ? db::ServerState::kBusy : db::ServerState::kNotThere};
    };
    test_support::FakeClock clock;
    const db::ConnectResult result =
        db::ConnectWithRetries(servers, attempt, patience, random, clock.Clock(), [&](milliseconds) { ++notices; });
    EXPECT_FALSE(result.connected);
    EXPECT_EQ(result.last_error, 2002U);
    EXPECT_EQ(clock.Spent(), c.spent) << c.one_busy;
    EXPECT_EQ(notices > 0, c.one_busy);
  }
}

}  // namespace
