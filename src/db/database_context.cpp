#include "db/database_context.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <utility>

#include "common/console.h"
#include "common/error.h"
#include "db/client_library.h"
#include "db/connect_retry.h"
#include "db/server_list.h"
#include "db/server_trust.h"
#include "db/server_wait.h"
#include "platform/library.h"
#include "platform/process.h"

#if defined(TESSELLA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace db {

struct DatabaseContext::Connection {
  Settings settings;
  ClientLibraryLoader load_library;
  Clock clock;
  std::optional<ClientLibrary> api;  // loaded by the first Open
  // Kept even when connecting fails: the handle lives, like the loaded library, until the
  // process ends.
  MYSQL* handle = nullptr;
  bool connected = false;
  bool transaction_started = false;
  // What the connection logs in with, kept to connect again after it broke.
  std::string account;
  std::string secret;
  // The settings' servers from this run's own start in the list, chosen by the first Open.
  std::vector<ServerAddress> servers;
  // The server connected to, as the cause lines name it.
  std::string server_name;
  // Spreads the start in the server list and the waits, so that a crowd of programs does
  // not knock in step; seeded by the first Open.
  std::mt19937 random;
  // Where the notices of a long wait for busy servers go.
  common::LineOut wait_notice;
};

namespace {

using Connection = DatabaseContext::Connection;

// A server that does not take the connection soon is taken for gone; one that stops
// answering, or trickles its answer, ends the exchange at the settings' limits
// (server_wait.h) instead of holding the run.
constexpr unsigned kConnectTimeoutSeconds = 10;

// Every text goes to and comes from the server in UTF-8, whatever the system code page:
// the program converts between that and the code pages itself, exactly.
constexpr const char* kConnectionCharacterSet = "utf8mb4";

// The authentication method the client may use: the one the chapter database's accounts
// are made with, which never hands the password itself to the server and is built into
// the client library. A server asking for another one (the clear-text password, an
// interactive dialog) is refused before anything is sent, and the plugin for it is looked
// for in a folder that is none, so that a server's request never loads code from the
// system's plugin folder.
constexpr const char* kAllowedAuthentication = "mysql_native_password";
constexpr const char* kNoPluginFolder = "/nonexistent/tessellapilotcli-loads-no-client-plugins";

// The most one result may hold, by its shape: a hundred times the chapters of the largest
// real movie, the columns of the widest table read with room to spare, and the memory its
// values take, each value costing its bytes and its own bookkeeping, so that empty values
// count too. A server that sends more (its data damaged, or the server not the chapter
// database's own) ends the operation, not the machine's memory.
constexpr std::size_t kMostResultRows = 10000;
constexpr unsigned kMostResultColumns = 64;
constexpr std::size_t kMebibyte = std::size_t{1024} * 1024;
constexpr std::size_t kMostResultBytes = 8 * kMebibyte;
constexpr std::size_t kRowCost = sizeof(std::vector<std::optional<std::string>>);
constexpr std::size_t kValueCost = sizeof(std::optional<std::string>);
// The largest packet the client library accepts, so the largest row: above the bound of a
// whole result, so that a row too long for it ends as a result that is too large. The
// library refuses a longer packet before it takes the memory for it, and reports a lost
// connection, which is tried again like a cut and then named as one that broke every time.
// It reads the option as a size_t (Connector/C), or as an unsigned long, which has the
// same low bytes.
constexpr std::size_t kMostPacketBytes = 2 * kMostResultBytes + kMebibyte;
// The client library's text for a connection it lost, for one the program ends itself.
constexpr const char* kLostConnectionText = "Lost connection to server during query";

// A connect that failed without an error number of the library's.
constexpr unsigned kUnknownConnectError = 2000;  // CR_UNKNOWN_ERROR

// Not the client library's: an exchange the program ended at one of its time limits.
constexpr unsigned kServerTooSlow = 9000;

// A failed statement; `repeatable` when the server kept nothing of its transaction, so
// that it may be done again on a new connection.
class StatementFailure : public common::Error {
 public:
  StatementFailure(const std::string& library_text, unsigned error_kind, bool repeatable, std::string cause = {})
      : common::Error("Error executing query: " + library_text, std::move(cause)),
        library_text_(library_text),
        error_kind_(error_kind),
        repeatable_(repeatable) {}
  unsigned error_kind() const { return error_kind_; }
  bool repeatable() const { return repeatable_; }
  const std::string& library_text() const { return library_text_; }
  // The failure in plain words, for a cause line.
  std::string Description() const {
    return error_kind_ == kServerTooSlow ? cause() : DescribeConnectFailure(error_kind_, library_text_);
  }

 private:
  std::string library_text_;  // the client library's error text
  unsigned error_kind_;       // ConnectErrorKind of the failure, or kServerTooSlow
  bool repeatable_;
};

Connection& OpenConnection(const std::unique_ptr<Connection>& connection) {
  if (!connection->connected) throw common::Error("The chapter database is not open.");
  return *connection;
}

using RepeatableTest = bool (*)(unsigned error_number);

// Ends the connection, with whatever the server still sends: the context connects again
// before its next statement, if there is one.
void DropConnection(Connection& context) {
  context.api->close(context.handle);
  context.handle = nullptr;
  context.connected = false;
}

// A statement that the server left unanswered past a limit of its exchange. It is never
// run again: a server that stalls once is no better the next time.
[[noreturn]] void FailTooSlow(Connection& context, const ServerExchange& exchange) {
  std::string text = context.api->error_text(context.handle);
  if (text.empty()) text = kLostConnectionText;
  DropConnection(context);
  throw StatementFailure(
      text, kServerTooSlow, false,
      "the chapter database " + context.server_name + " " + exchange.Description() + " while answering a statement");
}

[[noreturn]] void FailTooLarge(const std::string& what) {
  throw common::Error("The chapter database sent a result that is too large.",
                      what + "; the chapter database's data or the server itself is not what the program expects");
}

// The failure of a statement as the client library reports it: a wait that ran out, or
// the library's error.
[[noreturn]] void FailStatement(Connection& context, const ServerExchange& exchange, RepeatableTest repeatable) {
  if (exchange.ended() != ServerExchange::Ended::kNot) FailTooSlow(context, exchange);
  const unsigned kind =
      ConnectErrorKind(context.api->error_number(context.handle), context.api->error_text(context.handle));
  throw StatementFailure(context.api->error_text(context.handle), kind, repeatable(kind));
}

// The rows of one statement's result, as the server delivered them.
struct Fetched {
  std::vector<std::string> columns;
  std::vector<Query::Row> rows;
};

// Reads the rows of a result one at a time (so the client library holds one row, not the
// whole result) into `fetched`, and frees the result. A result beyond the bounds of its
// shape ends the connection, with whatever the server still sends, and fails; so does a
// connection that breaks while the rows arrive, or a server that keeps sending rows past
// the exchange's deadline (then with a StatementFailure).
void ReadRows(Connection& context, MYSQL_RES* result, Fetched& fetched, ServerExchange& exchange,
              RepeatableTest repeatable) {
  const ClientLibrary& api = *context.api;
  // Freeing a result would read the rest of it: the result is untied from the connection
  // and freed without a read, and the connection goes.
  const auto free_unread = [&] {
    result->handle = nullptr;
    api.free_result(result);
  };
  const auto drop_result = [&] {
    free_unread();
    DropConnection(context);
  };
  const unsigned column_count = api.num_fields(result);
  if (column_count > kMostResultColumns) {
    drop_result();
    FailTooLarge("a result of " + std::to_string(column_count) + " columns, more than " +
                 std::to_string(kMostResultColumns));
  }
  for (unsigned i = 0; i < column_count; ++i) {
    const MYSQL_FIELD* field = api.fetch_field_direct(result, i);
    fetched.columns.emplace_back(field != nullptr && field->name != nullptr ? field->name : "");
  }
  std::size_t bytes = 0;
  while (MYSQL_ROW row = api.fetch_row(result)) {
    const unsigned long* lengths = api.fetch_lengths(result);
    bytes += kRowCost + std::size_t{column_count} * kValueCost;
    for (unsigned i = 0; i < column_count; ++i) bytes += lengths != nullptr ? lengths[i] : 0;
    if (fetched.rows.size() == kMostResultRows || bytes > kMostResultBytes) {
      drop_result();
      FailTooLarge("a result of more than " + std::to_string(kMostResultRows) + " rows or " +
                   std::to_string(kMostResultBytes / kMebibyte) + " MiB");
    }
    Query::Row values(column_count);
    for (unsigned i = 0; i < column_count; ++i) {
      if (row[i] != nullptr) values[i].emplace(row[i], lengths != nullptr ? lengths[i] : 0);
    }
    fetched.rows.push_back(std::move(values));
    if (exchange.Overdue()) {
      free_unread();
      FailTooSlow(context, exchange);
    }
  }
  if (api.error_number(context.handle) != 0) {
    // The connection broke, or is given up: the rest of the result is not read.
    free_unread();
    FailStatement(context, exchange, repeatable);
  }
  api.free_result(result);
}

// Sends one statement and returns its result (nothing for a statement without one).
// Further results of the same answer are read within the same bounds and dropped; the
// whole answer gets one exchange's time. `repeatable` tells which failures left nothing
// of the transaction on the server.
Fetched Execute(Connection& context, const std::string& statement,
                RepeatableTest repeatable = IsRepeatableStatementFailure) {
  const ClientLibrary& api = *context.api;
  ServerExchange exchange(context.settings.ExchangeLimit());
  // A statement is built from command-line values, far below the API's 32-bit length on Windows.
  const auto length = static_cast<unsigned long>(statement.size());
  if (api.real_query(context.handle, statement.data(), length) != 0) FailStatement(context, exchange, repeatable);
  Fetched fetched;
  bool first = true;
  for (;;) {
    MYSQL_RES* result = api.use_result(context.handle);
    if (result == nullptr && api.field_count(context.handle) != 0) FailStatement(context, exchange, repeatable);
    if (result != nullptr) {
      Fetched further;
      ReadRows(context, result, first ? fetched : further, exchange, repeatable);
    }
    first = false;
    if (!api.more_results(context.handle)) break;
    if (exchange.Overdue()) FailTooSlow(context, exchange);
    if (api.next_result(context.handle) > 0) FailStatement(context, exchange, repeatable);
  }
  return fetched;
}

void StartTransactionOnce(Connection& context) {
  if (context.transaction_started) return;
  Execute(context, "START TRANSACTION");
  context.transaction_started = true;
}

bool SameColumnName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Sets the connection's options; false when the library refuses one of them, for
// example a library built without TLS.
bool SetConnectionOptions(const ClientLibrary& api, MYSQL* handle, const ServerTrust& trust, const Settings& settings) {
  const unsigned silence = settings.timeout_seconds;
  const unsigned connect_silence = std::min(silence, kConnectTimeoutSeconds);
  // The library waits through WaitForServer, which keeps the deadline of each exchange.
  const auto wait = reinterpret_cast<const void*>(&WaitForServer);
  bool accepted = api.options(handle, MYSQL_SET_CHARSET_NAME, kConnectionCharacterSet) == 0 &&
                  api.options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connect_silence) == 0 &&
                  api.options(handle, MYSQL_OPT_READ_TIMEOUT, &silence) == 0 &&
                  api.options(handle, MYSQL_OPT_WRITE_TIMEOUT, &silence) == 0 &&
                  api.options(handle, MARIADB_OPT_IO_WAIT, wait) == 0 &&
                  api.options(handle, MYSQL_PLUGIN_DIR, kNoPluginFolder) == 0 &&
                  api.options(handle, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMostPacketBytes) == 0 &&
                  // TLS required and the server verified, as the settings say.
                  trust.Apply(api, handle) &&
                  api.options(handle, MARIADB_OPT_RESTRICTED_AUTH, kAllowedAuthentication) == 0;
  return accepted;
}

// The server as the cause lines name it: host and port, or the local socket.
std::string ServerName(const ServerAddress& server) {
  if (server.port != 0) return server.host + ":" + std::to_string(server.port);
  if (server.host == "localhost" && platform::kLocalhostBySocket) {
    const std::optional<std::string> socket = platform::EnvironmentValue("MYSQL_UNIX_PORT");
    return "localhost (socket " + (socket ? *socket : std::string("of the client library's default")) + ")";
  }
  const std::optional<std::string> port = platform::EnvironmentValue("MYSQL_TCP_PORT");
  return server.host + ":" + (port ? *port : std::string("3306"));
}

// The last failure of each server tried, for the line that names the cause.
class ConnectFailures {
 public:
  void Note(const ServerAddress& server, const std::string& description) {
    for (auto& [name, text] : failures_) {
      if (name == ServerName(server)) {
        text = description;
        return;
      }
    }
    failures_.emplace_back(ServerName(server), description);
  }
  std::string Cause() const { return "cannot connect to the chapter database: " + Summary(); }
  // Each server with its last failure.
  std::string Summary() const {
    std::string summary;
    for (std::size_t i = 0; i < failures_.size(); ++i) {
      summary += (i == 0 ? "" : "; ") + failures_[i].first + ": " + failures_[i].second;
    }
    return summary;
  }
  // While a person watches standard error: one line every few seconds once the wait for
  // busy servers is longer than a moment.
  void NoticeWait(std::chrono::milliseconds spent, const common::LineOut& notice) {
    constexpr std::chrono::seconds kQuiet{2};
    constexpr std::chrono::seconds kEvery{5};
    if (spent < kQuiet || (noticed_ && spent < last_notice_ + kEvery) || !platform::StderrIsTerminal()) return;
    noticed_ = true;
    last_notice_ = spent;
    notice("waiting for the chapter database, " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(spent).count()) + " s so far: " + Summary());
  }

 private:
  std::vector<std::pair<std::string, std::string>> failures_;
  bool noticed_ = false;
  std::chrono::milliseconds last_notice_{0};
};

// A connect failure that ends the connect at once, with its cause.
[[noreturn]] void FailConnect(const ServerAddress& server, const std::string& cause) {
  throw common::Error("Server connect failed.",
                      "cannot connect to the chapter database: " + ServerName(server) + ": " + cause);
}

// Why the connected server does not serve statements (NodeNotServing), or empty.
std::string NotServing(Connection& context) {
  std::vector<StatusValue> status;
  for (const Query::Row& row : Execute(context, kNodeStateStatement).rows) {
    if (row.size() == 2 && row[0] && row[1]) status.emplace_back(*row[0], *row[1]);
  }
  return NodeNotServing(status);
}

// How a connect goes on from where a statement failed.
enum class Reconnecting {
  kNo,          // the first connect of the run
  kBroken,      // the connection broke, or the server stopped serving it
  kNotServing,  // the node answered that it does not serve (kNodeNotReady)
};

// Connects the context to one of the settings' servers, each process starting at its own
// place in the list and waiting its turn while the servers are busy or restarting (see
// connect_retry.h), and selects the schema. 0, or the last attempt's error number; the
// failures of each server in `failures`. A first connect gives up soon on servers that
// are not there; a connection that broke waits for them as for busy ones, since a server
// that just served is most likely restarting. After a node said it does not serve, each
// node connected to is asked first whether it serves, and one that does not counts as
// busy: the connect moves on to the next node, or waits for one to serve.
unsigned ConnectContext(Connection& context, ConnectFailures& failures, Reconnecting reconnect) {
  const ClientLibrary& api = *context.api;
  const Settings& settings = context.settings;
  context.connected = false;
  context.transaction_started = false;
  // Lives until the connection stands: the client library reads the CA file while it connects.
  const ServerTrust trust(settings);
  const ConnectAttempt attempt = [&](const ServerAddress& server) -> AttemptOutcome {
    // A fresh handle per attempt: nothing of a failed or broken connection is reused.
    if (context.handle != nullptr) api.close(context.handle);
    context.handle = api.init(nullptr);
    if (context.handle == nullptr || !SetConnectionOptions(api, context.handle, trust, settings)) {
      FailConnect(server, "the client library refused the connection's settings (is it built with TLS?)");
    }
    // The connect with its login, and selecting the schema, are one exchange.
    ServerExchange exchange(settings.ExchangeLimit());
    if (api.real_connect(context.handle, server.host.c_str(), context.account.c_str(), context.secret.c_str(), nullptr,
                         server.port, nullptr, CLIENT_MULTI_RESULTS) == nullptr) {
      const std::string text = api.error_text(context.handle);
      if (exchange.ended() != ServerExchange::Ended::kNot) {
        // A server that stays silent, or trickles its greeting, is not busy: it is not
        // tried again.
        failures.Note(server, "the server " + exchange.Description() + " [" + text + "]");
        return {kUnknownConnectError, ServerState::kOther};
      }
      unsigned error = ConnectErrorKind(api.error_number(context.handle), text);
      if (error == 0) error = kUnknownConnectError;
      failures.Note(server, DescribeConnectFailure(error, text));
      return {error, ServerStateOf(error, text)};
    }
    if (!trust.Holds(api, context.handle)) FailConnect(server, "the server offers no TLS");
    if (api.select_db(context.handle, settings.account.c_str()) != 0) {
      // A cluster node that is not yet (or no longer) serving refuses here.
      const std::string text = api.error_text(context.handle);
      const unsigned error = ConnectErrorKind(api.error_number(context.handle), text);
      if (IsBusyOrRestarting(error)) {
        failures.Note(server, DescribeConnectFailure(error, text));
        return {error, ServerState::kBusy};
      }
      throw common::Error(
          "failed to select database: " + text,
          "chapter database " + ServerName(server) + ": the account cannot use its schema " + settings.account);
    }
    if (reconnect == Reconnecting::kNotServing) {
      std::string not_serving;
      try {
        not_serving = NotServing(context);
      } catch (const StatementFailure& failure) {
        failures.Note(server, failure.Description());
        return {failure.error_kind(),
                IsBusyOrRestarting(failure.error_kind()) ? ServerState::kBusy : ServerState::kOther};
      }
      if (!not_serving.empty()) {
        failures.Note(server, not_serving);
        return {kNodeNotReady, ServerState::kBusy};
      }
    }
    context.server_name = ServerName(server);
    return {};
  };
  const std::chrono::seconds budget = kConnectBudget * settings.timeout_seconds / kDefaultTimeoutSeconds;
  const ConnectPatience patience{budget, reconnect != Reconnecting::kNo ? budget : kNotThereBudget};
  const ConnectResult result =
      ConnectWithRetries(context.servers, attempt, patience, context.random, context.clock,
                         [&](std::chrono::milliseconds spent) { failures.NoticeWait(spent, context.wait_notice); });
  context.connected = result.connected;
  return result.connected ? 0 : result.last_error;
}

unsigned Reconnect(Connection& context) {
  ConnectFailures failures;
  return ConnectContext(context, failures, Reconnecting::kBroken);
}

// Runs `step` (statements of one transaction); when it fails with nothing of the
// transaction kept by the server (a broken connection, a stopped cluster node), connects
// again after a growing wait (a cluster may need a few seconds to recover its quorum) and
// runs it once more, a few times at most. A statement never runs twice on the server: the
// first run's transaction was rolled back. A node that does not serve (a cluster node
// without quorum) is waited for like a busy server: connecting again moves to a node that
// serves, or waits through the connect budget for one. When that ends, the statement's
// failure stands, with the cause of each server's last failure.
template <typename Step>
void RunReconnecting(Connection& context, const Step& step) {
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  for (unsigned reconnects = 0;; ++reconnects) {
    try {
      step();
      return;
    } catch (const StatementFailure& failure) {
      const bool not_serving = failure.error_kind() == kNodeNotReady;
      if (!failure.repeatable()) throw;
      if (reconnects == kMostReconnects) {
        throw common::Error(failure.what(),
                            not_serving
                                ? "the chapter database's node " + context.server_name + ": " + failure.Description()
                                : "the connection to the chapter database " + context.server_name + " broke " +
                                      std::to_string(kMostReconnects + 1) + " times while the statement ran [" +
                                      failure.library_text() + "]");
      }
      context.clock.sleep(BackoffDelay(reconnects + 2, fraction(context.random)));
      ConnectFailures failures;
      if (ConnectContext(context, failures, not_serving ? Reconnecting::kNotServing : Reconnecting::kBroken) != 0) {
        throw common::Error(failure.what(), (not_serving ? "no node of the chapter database serves statements: "
                                                         : "the connection to the chapter database broke and "
                                                           "connecting again failed: ") +
                                                failures.Summary());
      }
    }
  }
}

// After a commit whose answer was lost: connects again and runs `check` (see
// CommitCheck), once every transaction the cluster had received is applied on the node
// asked. True when the row is there; `failure` again when it cannot be told.
bool WasCommitted(Connection& context, const std::string& check, const StatementFailure& failure) {
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  context.clock.sleep(BackoffDelay(2, fraction(context.random)));
  if (Reconnect(context) != 0) throw failure;
  try {
    // A cluster node reads only after applying what it received; a single server has no
    // such setting and refuses it.
    Execute(context, "SET SESSION wsrep_sync_wait=1");
  } catch (const StatementFailure&) {
  }
  std::string written;
  try {
    const Fetched answer = Execute(context, check);
    if (!answer.rows.empty() && !answer.rows[0].empty() && answer.rows[0][0]) written = *answer.rows[0][0];
  } catch (const StatementFailure&) {
    throw failure;
  }
  if (written != "1" && written != "0") throw failure;
  return written == "1";
}

// A handle that outlives its context: a sanitizer build's leak check, which runs when the
// context is gone, is told that it is kept on purpose.
void KeepUntilTheProcessEnds(MYSQL* handle) {
#if defined(TESSELLA_ADDRESS_SANITIZER)
  if (handle != nullptr) __lsan_ignore_object(handle);
#else
  static_cast<void>(handle);
#endif
}

}  // namespace

DatabaseContext::DatabaseContext(Settings settings, ClientLibraryLoader load_library, common::LineOut wait_notice,
                                 Clock clock)
    : connection_(std::make_unique<Connection>()) {
  connection_->settings = std::move(settings);
  connection_->load_library = std::move(load_library);
  connection_->clock = std::move(clock);
  connection_->wait_notice = std::move(wait_notice);
}

const Settings& DatabaseContext::ConnectionSettings() const { return connection_->settings; }

// The connection is left open: it ends with the process, so nothing of it is rolled back or
// sent at the end of the run.
DatabaseContext::~DatabaseContext() { KeepUntilTheProcessEnds(connection_->handle); }

bool DatabaseContext::Open(const std::string& user_name, const std::string& password) {
  Connection& context = *connection_;
  if (context.connected) return true;
  const Settings& settings = context.settings;
  if (!settings.unusable.empty()) throw common::Error("Server connect failed.", settings.unusable);
  if (!context.api) {
    context.api = context.load_library();
    context.random.seed(std::random_device{}());
    context.servers = RotatedServerList(ParseServerList(settings.host, settings.port), context.random());
  }
  // The user's name and password as typed, in UTF-8 like everything on this connection.
  context.account = settings.per_user_accounts ? user_name : settings.account;
  context.secret = settings.per_user_accounts ? password : settings.password;
  ConnectFailures failures;
  const unsigned error = ConnectContext(context, failures, Reconnecting::kNo);
  if (error == 0) return true;
  if (settings.per_user_accounts && error == kAccessDenied) return false;
  throw common::Error("Server connect failed.", failures.Cause());
}

void Query::Assign(std::vector<std::string> columns, std::vector<Row> rows) {
  columns_ = std::move(columns);
  rows_ = std::move(rows);
}

std::optional<std::size_t> Query::FindColumn(std::string_view column) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameColumnName(columns_[i], column)) return i;
  }
  return std::nullopt;
}

std::size_t Query::ColumnIndex(std::string_view column) const {
  if (const std::optional<std::size_t> index = FindColumn(column)) return *index;
  ThrowFieldNotFound(column);
}

void ThrowFieldNotFound(std::string_view column) {
  throw common::Error("Field not found : \"" + std::string(column) + "\"");
}

std::string Query::Record::FieldText(std::string_view column) const {
  const std::size_t index = query_->ColumnIndex(column);
  if (index_ >= query_->rows_.size()) return std::string();
  const auto& value = query_->rows_[index_][index];
  return value ? *value : std::string();
}

Query DatabaseContext::RunQuery(const std::string& statement) {
  Connection& context = OpenConnection(connection_);
  Fetched fetched;
  RunReconnecting(context, [&] {
    StartTransactionOnce(context);
    fetched = Execute(context, statement);
  });
  Query query;
  query.Assign(std::move(fetched.columns), std::move(fetched.rows));
  return query;
}

void DatabaseContext::RunStatementAndCommit(const std::string& statement, const CommitCheck& committed) {
  Connection& context = OpenConnection(connection_);
  const ClientLibrary& api = *context.api;
  // A broken connection before the commit rolled the statement back: it is sent again.
  // One that breaks during the commit, or a server silent past the limits after it, may
  // have left it committed: it is sent again only when `committed` tells that it was not,
  // so that no row is written twice.
  RunReconnecting(context, [&] {
    StartTransactionOnce(context);
    Execute(context, statement);
    // The question asked after a commit whose answer was lost, made while the connection
    // that can quote its values stands.
    const std::string check = committed ? committed(api.insert_id(context.handle)) : std::string();
    try {
      Execute(context, "COMMIT AND CHAIN", IsRepeatableCommitFailure);
    } catch (const StatementFailure& failure) {
      const bool answer_lost =
          IsRepeatableStatementFailure(failure.error_kind()) || failure.error_kind() == kServerTooSlow;
      if (failure.repeatable() || !committed || !answer_lost) throw;
      if (WasCommitted(context, check, failure)) return;
      throw StatementFailure(failure.library_text(), failure.error_kind(), true);
    }
  });
}

std::string DatabaseContext::Quote(std::string_view value) const {
  const Connection& context = OpenConnection(connection_);
  std::string escaped(value.size() * 2 + 1, '\0');
  const unsigned long length = context.api->real_escape_string(context.handle, escaped.data(), value.data(),
                                                               static_cast<unsigned long>(value.size()));
  if (length == static_cast<unsigned long>(-1)) {
    // The value may be a password: the message never shows it.
    throw common::Error("Unable to escape a value for the chapter database.");
  }
  escaped.resize(length);
  return "'" + escaped + "'";
}

}  // namespace db
