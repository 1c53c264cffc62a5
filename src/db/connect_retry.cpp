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
constexpr unsigned kLockDeadlock = 1213;            // ER_LOCK_DEADLOCK: also a cluster certification conflict
constexpr unsigned kCommitFailed = 1180;            // ER_ERROR_DURING_COMMIT: a cluster node lost its quorum
constexpr unsigned kConnectionKilled = 1927;        // ER_CONNECTION_KILLED
// Client library errors.
constexpr unsigned kSocketConnectFailed = 2002;   // CR_CONNECTION_ERROR: no socket, refused, backlog full
constexpr unsigned kHostConnectFailed = 2003;     // CR_CONN_HOST_ERROR: TCP refused
constexpr unsigned kServerGone = 2006;            // CR_SERVER_GONE_ERROR
constexpr unsigned kServerLost = 2013;            // CR_SERVER_LOST
constexpr unsigned kServerLostExtended = 2055;    // CR_SERVER_LOST_EXTENDED
constexpr unsigned kTlsConnectFailed = 2026;      // CR_SSL_CONNECTION_ERROR
constexpr unsigned kUnknownError = 2000;          // CR_UNKNOWN_ERROR
constexpr unsigned kUnknownHost = 2005;           // CR_UNKNOWN_HOST
constexpr unsigned kAuthMethodRefused = 2059;     // CR_AUTH_PLUGIN_CANNOT_LOAD
constexpr unsigned kAuthMethodNotAllowed = 5010;  // CR_PLUGIN_NOT_ALLOWED

// The system's error numbers at the end of a connect failure's text.
constexpr int kNoSuchFile = 2;              // ENOENT: no socket file
constexpr int kTryAgain = 11;               // EAGAIN: the socket's backlog is full
constexpr int kNetworkUnreachable = 101;    // ENETUNREACH
constexpr int kRefused = 111;               // ECONNREFUSED
constexpr int kHostUnreachable = 113;       // EHOSTUNREACH
constexpr int kPendingConnect = 115;        // EINPROGRESS: how the library reports a refused TCP connect
constexpr int kWinsockUnreachable = 10051;  // WSAENETUNREACH
constexpr int kWinsockRefused = 10061;      // WSAECONNREFUSED
constexpr int kWinsockNoHost = 10065;       // WSAEHOSTUNREACH

// How a cluster node that does not serve is described.
constexpr const char* kNotReadyWithoutQuorum = "not ready: a cluster node without quorum (or not yet in service)";
constexpr const char* kNotReadyJoining = "not ready: a cluster node still joining its cluster";

constexpr std::chrono::milliseconds kFirstBackoff{50};
constexpr std::chrono::milliseconds kLongestBackoff{8000};
// The longest step of a wait between two calls of the wait notice.
constexpr std::chrono::milliseconds kNoticeStep{250};

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The system's texts for a time-out (ETIMEDOUT, WSAETIMEDOUT).
bool IsTimedOut(std::string_view text) {
  for (const std::string_view timed_out :
       {"system error: 110", "system error: 10060", "(110)", "(10060)", "timed out"}) {
    if (Contains(text, timed_out)) return true;
  }
  return false;
}

// The first name in single quotes in the library's text when it is a plain identifier
// (a plugin's name), else empty: the library's text for a refused method may carry bytes
// of its memory in place of the name.
std::string QuotedIdentifier(std::string_view text) {
  const std::size_t open = text.find('\'');
  if (open == std::string_view::npos) return std::string();
  const std::size_t close = text.find('\'', open + 1);
  if (close == std::string_view::npos || close == open + 1 || close - open > 65) return std::string();
  const std::string_view name = text.substr(open + 1, close - open - 1);
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return std::string();
  }
  return std::string(name);
}

// The system's error number in parentheses at the end of the library's text, or -1.
int TrailingSystemError(std::string_view text) {
  if (text.size() < 3 || text.back() != ')') return -1;
  const std::size_t open = text.rfind('(');
  if (open == std::string_view::npos || open + 2 >= text.size()) return -1;
  int number = 0;
  for (std::size_t i = open + 1; i + 1 < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || number > 100000) return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

bool IsNoServer(int system_error) {
  switch (system_error) {
    case kNoSuchFile:
    case kRefused:
    case kPendingConnect:
    case kNetworkUnreachable:
    case kHostUnreachable:
    case kWinsockRefused:
    case kWinsockUnreachable:
    case kWinsockNoHost:
      return true;
    default:
      return false;
  }
}

// Why a TLS connect failed, from OpenSSL's words (through Connector/C) or Schannel's
// (CERT_E_... codes).
std::string DescribeTlsFailure(std::string_view text) {
  if (Contains(text, "expired") || Contains(text, "not yet valid") || Contains(text, "CERT_E_EXPIRED")) {
    return "certificate not trusted: expired or not yet valid";
  }
  if (Contains(text, "Validation of SSL server certificate failed") || Contains(text, "CERT_E_CN_NO_MATCH") ||
      Contains(text, "hostname mismatch")) {
    return "certificate not trusted: it does not name this host";
  }
  if (Contains(text, "local issuer") || Contains(text, "self-signed") || Contains(text, "self signed") ||
      Contains(text, "unknown ca") || Contains(text, "CERT_E_UNTRUSTEDROOT") || Contains(text, "CERT_E_CHAINING") ||
      Contains(text, "trusted root")) {
    return "certificate not trusted: issued by an unknown CA";
  }
  if (Contains(text, "Fingerprint")) return "certificate not trusted: not the pinned fingerprint";
  if (Contains(text, "does not support")) return "the server offers no TLS";
  return "TLS failed";
}

}  // namespace

ServerState ServerStateOf(unsigned error_kind, std::string_view error_text) {
  if (error_kind == kUnknownHost) return ServerState::kNotThere;
  if ((error_kind == kSocketConnectFailed || error_kind == kHostConnectFailed) &&
      IsNoServer(TrailingSystemError(error_text))) {
    return ServerState::kNotThere;
  }
  return IsBusyOrRestarting(error_kind) ? ServerState::kBusy : ServerState::kOther;
}

std::string DescribeConnectFailure(unsigned error_kind, std::string_view error_text) {
  const int system_error = TrailingSystemError(error_text);
  std::string plain;
  if (error_kind == kUnknownHost) {
    plain = "unknown host name";
  } else if ((error_kind == kSocketConnectFailed || error_kind == kHostConnectFailed) && system_error == kNoSuchFile) {
    plain = "no socket file (no server runs there)";
  } else if (error_kind == kSocketConnectFailed || error_kind == kHostConnectFailed) {
    plain = system_error == kTryAgain  ? "busy: its socket's backlog of waiting connections is full"
            : IsNoServer(system_error) ? "connection refused (no server listens there)"
                                       : "cannot connect";
  } else if (IsTimedOut(error_text)) {
    plain = "timed out: the server did not answer";
  } else if (error_kind == kTooManyConnections || error_kind == kTooManyUserConnections ||
             error_kind == kUserLimitReached) {
    plain = "busy: no free connection";
  } else if (error_kind == kServerShutdown) {
    plain = "busy: starting or stopping";
  } else if (error_kind == kNodeNotReady) {
    plain = kNotReadyWithoutQuorum;
  } else if (error_kind == kServerGone || error_kind == kServerLost || error_kind == kServerLostExtended ||
             error_kind == kConnectionKilled) {
    plain = "the server closed the connection during the handshake";
  } else if (error_kind == kTlsConnectFailed) {
    plain = DescribeTlsFailure(error_text);
  } else if (error_kind == kAccessDenied) {
    plain = "the server refused the account's login";
  } else if (error_kind == kAuthMethodRefused || error_kind == kAuthMethodNotAllowed) {
    // Named by the program itself: nothing was sent for it, and no plugin was loaded.
    const std::string method = QuotedIdentifier(error_text);
    return "the server asked for " + (method.empty() ? std::string("a login method") : "the login method " + method) +
           " where the program uses only mysql_native_password: it sent nothing for it";
  } else {
    plain = "failed";
  }
  if (!error_text.empty()) plain += " [" + std::string(error_text) + "]";
  return plain;
}

std::string NodeNotServing(const std::vector<StatusValue>& status) {
  std::string ready;
  std::string cluster_status;
  std::string values;
  for (const auto& [name, value] : status) {
    if (name == "wsrep_ready") ready = value;
    if (name == "wsrep_cluster_status") cluster_status = value;
    values.append(values.empty() ? "" : ", ").append(name).append("=").append(value);
  }
  if (ready.empty() || ready == "ON") return "";
  // Only the primary component of a cluster has quorum; a node outside it waits for its
  // peers or for an administrator to bootstrap it.
  const bool primary = cluster_status == "Primary";
  return std::string(primary ? kNotReadyJoining : kNotReadyWithoutQuorum) + " [" + values + "]";
}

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
  if (IsTimedOut(error_text)) return kUnknownError;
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

Clock SystemClock() {
  return {[] { return std::chrono::steady_clock::now(); },
          [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }};
}

ConnectResult ConnectWithRetries(const std::vector<ServerAddress>& servers, const ConnectAttempt& attempt,
                                 const ConnectPatience& patience, std::mt19937& random, const Clock& clock,
                                 const WaitNotice& notice) {
  using TimePoint = std::chrono::steady_clock::time_point;
  const TimePoint start = clock.now();
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  ConnectResult result;
  bool busy_seen = false;
  for (unsigned round = 0;; ++round) {
    for (const ServerAddress& server : servers) {
      const AttemptOutcome outcome = attempt(server);
      result.last_error = outcome.error;
      if (outcome.error == 0) {
        result.connected = true;
        return result;
      }
      if (outcome.state == ServerState::kOther) return result;
      busy_seen = busy_seen || outcome.state == ServerState::kBusy;
    }
    const TimePoint now = clock.now();
    const TimePoint deadline = start + (busy_seen ? patience.budget : patience.not_there);
    if (now >= deadline) return result;
    const TimePoint wake = std::min(now + BackoffDelay(round, fraction(random)), deadline);
    // The wait in short steps, the notice told the time before each, so that it can speak
    // at a steady pace however long the backoff is.
    for (TimePoint at = now; at < wake; at = clock.now()) {
      if (busy_seen && notice) notice(std::chrono::floor<std::chrono::milliseconds>(at - start));
      clock.sleep(std::min(std::chrono::ceil<std::chrono::milliseconds>(wake - at), kNoticeStep));
    }
  }
}

}  // namespace db
