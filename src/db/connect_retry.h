// How the program waits for its turn at a busy chapter database: a server that is full
// (too many connections, the account's connection limit, a full backlog of connections
// waiting on its socket) or that is starting or stopping (connection reset during the
// handshake, shutdown in progress, a cluster node not yet serving) is tried again, after a
// randomly spread, growing wait, until one overall budget for connecting is spent. A
// server that is not there at all (no socket file, the connection refused, an unknown host
// name) is given only a short second chance: nothing suggests it will come. Every other
// failure (a wrong password, a TLS or certificate-pin failure, a server that does not
// answer within the connect timeout) ends at once.
#pragma once

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/server_list.h"

namespace db {

// All attempts and waits of one connect together, with the settings' default timeout:
// long enough for a crowd of a thousand to be served by a server that gives the account 20
// connections, or for a restarting server or cluster node to come back. It grows and
// shrinks with the site's timeout (three times it).
inline constexpr std::chrono::seconds kConnectBudget{90};

// The attempts and waits of a first connect while no listed server is there at all: a
// user whose server is down learns it in seconds, not after the whole budget.
inline constexpr std::chrono::seconds kNotThereBudget{2};

// The server's answer to a wrong account name or password (ER_ACCESS_DENIED_ERROR).
inline constexpr unsigned kAccessDenied = 1045;

// A Galera cluster node's answer to a statement while it does not serve
// (ER_UNKNOWN_COM_ERROR, "WSREP has not yet prepared node for application use"): it has no
// quorum (too few of its cluster's nodes reach it), or it is still joining. Such a node
// takes connections and selects the schema all the same, so a statement is the first to
// tell.
inline constexpr unsigned kNodeNotReady = 1047;

// What a failed connect tells of the server, and so whether to wait for it.
enum class ServerState {
  kNotThere,  // nothing listens: no socket file, the connection refused, an unknown host name
  kBusy,      // full, or starting or stopping (IsBusyOrRestarting)
  kOther,     // anything else: trying again would not help
};

// The state of a server from a failed connect's error number (ConnectErrorKind) and the
// client library's text, which ends in the system's error number: "(2)" no socket file,
// "(111)" refused, "(11)" a full backlog on the socket. The client library reports a
// refused TCP connect with the number of its pending non-blocking connect, "(115)".
ServerState ServerStateOf(unsigned error_kind, std::string_view error_text);

// A failed connect in plain words, for the line that names the cause (the error number
// from ConnectErrorKind, the client library's text): "connection refused (no server
// listens there)", "certificate not trusted: expired", ... followed by the library's text.
std::string DescribeConnectFailure(unsigned error_kind, std::string_view error_text);

// One status value of a server (SHOW STATUS): name and value.
using StatusValue = std::pair<std::string, std::string>;

// The statement that reads the status values NodeNotServing judges.
inline constexpr const char* kNodeStateStatement =
    "SHOW STATUS WHERE Variable_name IN ('wsrep_ready','wsrep_cluster_status','wsrep_local_state_comment')";

// Empty when a connected server serves statements: a single server (it has no such status
// values) or a cluster node that says wsrep_ready ON. Otherwise why it does not, in the
// words of DescribeConnectFailure: "not ready: a cluster node without quorum
// [wsrep_cluster_status=non-Primary, ...]" when its part of the cluster is not the primary
// one, "not ready: a cluster node still joining its cluster [...]" when it is.
std::string NodeNotServing(const std::vector<StatusValue>& status);

// True for the error numbers of a connect (or of selecting the schema right after it)
// that pass when the server has room again or has finished starting or stopping.
bool IsBusyOrRestarting(unsigned error_number);

// The error number of a failed connect as IsBusyOrRestarting reads it: a TLS failure
// whose text names a connection that broke (the server closed it during the TLS
// handshake, as a full server does) counts as a lost connection; any other TLS failure,
// a certificate or pin that does not match among them, stays one. A connection that timed
// out (the server did not answer within the connect timeout) counts as an unknown error:
// such a server is not busy but silent, and is not tried again.
unsigned ConnectErrorKind(unsigned error_number, std::string_view error_text);

// True when a statement failed with nothing of its transaction kept by the server (the
// connection broke before the answer, the server or cluster node stopped serving, or the
// transaction was rolled back as a deadlock or cluster conflict victim), so that on a new
// connection the transaction may be done again. A broken connection during COMMIT is not
// such a case: the server may have committed.
bool IsRepeatableStatementFailure(unsigned error_number);

// The same for COMMIT: only a certification conflict (deadlock), which every node of a
// cluster decides alike. A node that lost its quorum during the commit may have sent the
// transaction to the others, which then commit it.
bool IsRepeatableCommitFailure(unsigned error_number);

// How often the statements of one transaction may connect again after their connection
// broke, waiting BackoffDelay before each new connection.
inline constexpr unsigned kMostReconnects = 8;

// The wait before round `round` (0, 1, ...) of tries over the server list: a random part
// (`random_fraction`, 0 to 1) of a bound that starts at 50 ms and doubles up to 8 s (a crowd that
// keeps knocking costs the server a TLS handshake per knock), so
// that a crowd spreads out instead of returning all at once.
std::chrono::milliseconds BackoffDelay(unsigned round, double random_fraction);

// One attempt at one server: error 0 when connected, else the client library's error
// number (ConnectErrorKind) and what it tells of the server.
struct AttemptOutcome {
  unsigned error = 0;
  ServerState state = ServerState::kOther;
};
using ConnectAttempt = std::function<AttemptOutcome(const ServerAddress&)>;

// How long one connect keeps trying: `budget` once any server answered busy, `not_there`
// while every answer so far said that no server is there.
struct ConnectPatience {
  std::chrono::milliseconds budget;
  std::chrono::milliseconds not_there;
};

// The time as the connect and its waits see it: the steady clock and a real sleep, or in
// tests a fake clock that the sleep moves on.
struct Clock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};
Clock SystemClock();

// Called during each wait for a busy server, at its start and then at least every quarter
// second, with the time spent connecting so far.
using WaitNotice = std::function<void(std::chrono::milliseconds spent)>;

struct ConnectResult {
  bool connected = false;
  unsigned last_error = 0;  // of the last failed attempt
};

// Tries the servers in order, then again after a backoff wait on `clock`, while every
// failure is a busy, restarting or absent server and the patience lasts; stops at the
// first other failure.
ConnectResult ConnectWithRetries(const std::vector<ServerAddress>& servers, const ConnectAttempt& attempt,
                                 const ConnectPatience& patience, std::mt19937& random, const Clock& clock,
                                 const WaitNotice& notice = {});

}  // namespace db
