// How the program waits for its turn at a busy chapter database: a server that is full
// (too many connections, the account's connection limit) or that is starting or stopping
// (connection refused or reset, shutdown in progress, a cluster node not yet serving) is
// tried again, after a randomly spread, growing wait, until one overall budget for
// connecting is spent. Every other failure (a wrong password, an unknown host, a TLS or
// certificate-pin failure, a server that does not answer within the connect timeout)
// ends at once.
#pragma once

#include <chrono>
#include <functional>
#include <random>
#include <string_view>

#include "db/server_list.h"

namespace db {

// All attempts and waits of one connect together: long enough for a crowd of a thousand to
// be served by a server that gives the account 20 connections, or for a restarting server
// or cluster node to come back.
inline constexpr std::chrono::seconds kConnectBudget{90};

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

// One attempt at one server: 0 when connected, else the client library's error number.
using ConnectAttempt = std::function<unsigned(const ServerAddress&)>;

struct ConnectResult {
  bool connected = false;
  unsigned last_error = 0;  // of the last failed attempt
};

// Tries the servers in order, then again after a backoff wait, while every failure is a
// busy or restarting server and the budget lasts; stops at the first other failure.
ConnectResult ConnectWithRetries(const std::vector<ServerAddress>& servers, const ConnectAttempt& attempt,
                                 std::chrono::milliseconds budget, std::mt19937& random);

// The process's random numbers for spreading: the start in the server list and the waits.
std::mt19937& ProcessRandom();

}  // namespace db
