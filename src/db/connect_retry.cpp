#include "db/connect_retry.h"

#include <algorithm>
#include <thread>

namespace db {

namespace {

// Server answers.
constexpr unsigned kTooManyConnections = 1040;      // ER_CON_COUNT_ERROR
constexpr unsigned kServerShutdown = 1053;          // ER_SERVER_SHUTDOWN
constexpr unsigned kTooManyUserConnections = 1203;  // ER_TOO_MANY_USER_CONNECTIONS
constexpr unsigned kUserLimitReached = 1226;        // ER_USER_LIMIT_REACHED (max_user_connections)
constexpr unsigned kNodeNotReady = 1047;            // ER_UNKNOWN_COM_ERROR: a cluster node not in service
constexpr unsigned kLockDeadlock = 1213;            // ER_LOCK_DEADLOCK: also a cluster certification conflict
constexpr unsigned kCommitFailed = 1180;            // ER_ERROR_DURING_COMMIT: a cluster node lost its quorum
constexpr unsigned kConnectionKilled = 1927;        // ER_CONNECTION_KILLED
// Client library errors.
constexpr unsigned kSocketConnectFailed = 2002;  // CR_CONNECTION_ERROR: no socket, refused, backlog full
constexpr unsigned kHostConnectFailed = 2003;    // CR_CONN_HOST_ERROR: TCP refused
constexpr unsigned kServerGone = 2006;           // CR_SERVER_GONE_ERROR
constexpr unsigned kServerLost = 2013;           // CR_SERVER_LOST
constexpr unsigned kServerLostExtended = 2055;   // CR_SERVER_LOST_EXTENDED
constexpr unsigned kTlsConnectFailed = 2026;     // CR_SSL_CONNECTION_ERROR
constexpr unsigned kUnknownError = 2000;         // CR_UNKNOWN_ERROR

constexpr std::chrono::milliseconds kFirstBackoff{50};
constexpr std::chrono::milliseconds kLongestBackoff{8000};

}  // namespace

bool IsBusyOrRestarting(unsigned error_number) {
  switch (error_number) {
    case kTooManyConnections:
    case kTooManyUserConnections:
    case kUserLimitReached:
    case kServerShutdown:
    case kNodeNotReady:
    case kConnectionKilled:
    case kSocketConnectFailed:
    case kHostConnectFailed:
    case kServerGone:
    case kServerLost:
    case kServerLostExtended:
      return true;
    default:
      return false;
  }
}

unsigned ConnectErrorKind(unsigned error_number, std::string_view error_text) {
  // The system's texts for a time-out (ETIMEDOUT, WSAETIMEDOUT).
  for (const std::string_view timed_out :
       {"system error: 110", "system error: 10060", "(110)", "(10060)", "timed out"}) {
    if (error_text.find(timed_out) != std::string_view::npos) return kUnknownError;
  }
  if (error_number != kTlsConnectFailed) return error_number;
  // The system's texts for a connection the other side closed or reset, and OpenSSL's for
  // a connection that ended in the middle of the handshake or that got the server's plain
  // error answer (full, shutting down) instead of a TLS record.
  for (const std::string_view broken : {"Broken pipe", "Connection reset", "unexpected eof", "wrong version number"}) {
    if (error_text.find(broken) != std::string_view::npos) return kServerLost;
  }
  return error_number;
}

bool IsRepeatableStatementFailure(unsigned error_number) {
  switch (error_number) {
    case kServerShutdown:
    case kNodeNotReady:
    case kLockDeadlock:
    case kCommitFailed:
    case kConnectionKilled:
    case kServerGone:
    case kServerLost:
    case kServerLostExtended:
      return true;
    default:
      return false;
  }
}

bool IsRepeatableCommitFailure(unsigned error_number) { return error_number == kLockDeadlock; }

std::chrono::milliseconds BackoffDelay(unsigned round, double random_fraction) {
  const unsigned doublings = std::min(round, 10U);
  const std::chrono::milliseconds bound =
      std::min(std::chrono::milliseconds(kFirstBackoff.count() << doublings), kLongestBackoff);
  const double fraction = std::clamp(random_fraction, 0.0, 1.0);
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(bound.count()) * fraction));
}

ConnectResult ConnectWithRetries(const std::vector<ServerAddress>& servers, const ConnectAttempt& attempt,
                                 std::chrono::milliseconds budget, std::mt19937& random) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + budget;
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  ConnectResult result;
  for (unsigned round = 0;; ++round) {
    for (const ServerAddress& server : servers) {
      result.last_error = attempt(server);
      if (result.last_error == 0) {
        result.connected = true;
        return result;
      }
      if (!IsBusyOrRestarting(result.last_error)) return result;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return result;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(BackoffDelay(round, fraction(random)), left));
  }
}

std::mt19937& ProcessRandom() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

}  // namespace db
