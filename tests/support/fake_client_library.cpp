/*
 * Stands in for the MariaDB client library: FakeServer::Library hands out a table of free
 * functions that keep handles and results in the state of the one living FakeServer. Connects and
 * statements are recorded on the FakeServer, and its connect_answer and statement_answer callbacks
 * decide each outcome, including errors and results cut off after some rows. Only one FakeServer
 * may exist at a time, and every function that reaches the state throws std::logic_error when none
 * is alive. A handle whose connection was lost answers later queries with "server gone".
 */
#include "support/fake_client_library.h"

#include <map>
#include <stdexcept>

namespace test_support {

namespace {

constexpr unsigned kServerGone = 2006;  // CR_SERVER_GONE_ERROR
constexpr unsigned kServerLost = 2013;  // CR_SERVER_LOST

// Set by the FakeServer constructor and cleared by its destructor; the library functions reach the
// state through it.
FakeServer* current = nullptr;

FakeServer& Current() {
  if (current == nullptr) throw std::logic_error("no fake server is alive");
  return *current;
}

}  // namespace

// One handle of mysql_init: its connection's number once connected, its last error.
struct FakeHandle {
  // The MYSQL object serves as a unique address, the key under which the handle is found; the
  // unique_ptr keeps that address fixed when the handle moves into the map.
  std::unique_ptr<MYSQL> mysql = std::make_unique<MYSQL>();
  int connection = 0;
  bool tls = false;
  bool broken = false;
  unsigned error = 0;
  std::string error_text;
  unsigned long long insert_id = 0;
  MYSQL_RES* pending = nullptr;
};

// One result of mysql_use_result, read row by row as the library does.
struct FakeResult {
  std::unique_ptr<MYSQL_RES> res = std::make_unique<MYSQL_RES>();
  MYSQL* handle = nullptr;
  FakeAnswer answer;
  std::vector<MYSQL_FIELD> fields;
  std::size_t next = 0;
  // row and lengths are rebuilt on each FetchRow, so a returned row stays valid until the next
  // fetch on the same result.
  std::vector<char*> row;
  std::vector<unsigned long> lengths;
};

struct FakeServer::State {
  std::map<MYSQL*, FakeHandle> handles;
  std::map<MYSQL_RES*, FakeResult> results;
  int connections = 0;
};

namespace {

FakeHandle& HandleOf(MYSQL* mysql) { return Current().state->handles.at(mysql); }
FakeResult& ResultOf(MYSQL_RES* res) { return Current().state->results.at(res); }

void Fail(FakeHandle& handle, unsigned error, const std::string& text) {
  handle.error = error;
  handle.error_text = text;
  // Only these two errors mark the handle broken, after which RealQuery fails every statement with
  // 2006 and records none of them.
  if (error == kServerGone || error == kServerLost) handle.broken = true;
}

const char* GetClientInfo() { return "3.3.99"; }

// The passed MYSQL is not used; each call makes a fresh handle and returns its address for all
// later calls.
MYSQL* Init(MYSQL* /*mysql*/) {
  FakeHandle handle;
  MYSQL* mysql = handle.mysql.get();
  Current().state->handles.emplace(mysql, std::move(handle));
  return mysql;
}

int Options(MYSQL* /*mysql*/, enum mysql_option option, const void* value) {
  FakeServer& server = Current();
  switch (option) {
    case MYSQL_SET_CHARSET_NAME:
    case MYSQL_OPT_SSL_CA:
    case MARIADB_OPT_TLS_PEER_FP:
    case MARIADB_OPT_RESTRICTED_AUTH:
      // These four options are recorded with their value as text; every other option is recorded
      // only by kind.
      server.string_options.emplace_back(option, static_cast<const char*>(value));
      break;
    default:
      server.other_options.push_back(option);
      break;
  }
  return 0;
}

MYSQL* RealConnect(MYSQL* mysql, const char* host, const char* user, const char* passwd, const char* /*db*/,
                   unsigned int port, const char* /*unix_socket*/, unsigned long /*clientflag*/) {
  FakeServer& server = Current();
  FakeHandle& handle = HandleOf(mysql);
  // Host, port, user and password are recorded before the answer is asked for, so failed attempts
  // show as well.
  server.connect_attempts.push_back(std::string(host) + ":" + std::to_string(port));
  server.account = user;
  server.password = passwd;
  const FakeConnectAnswer answer = server.connect_answer ? server.connect_answer(host, port) : FakeConnectAnswer{};
  if (answer.error != 0) {
    Fail(handle, answer.error, answer.text);
    return nullptr;
  }
  // Connections are numbered from 1 in the order they succeed, across all handles; a failed
  // attempt takes no number.
  handle.connection = ++server.state->connections;
  handle.tls = answer.tls;
  handle.error = 0;
  return mysql;
}

void Close(MYSQL* mysql) { Current().state->handles.erase(mysql); }

int SelectDb(MYSQL* /*mysql*/, const char* /*db*/) { return 0; }

int RealQuery(MYSQL* mysql, const char* text, unsigned long length) {
  FakeServer& server = Current();
  FakeHandle& handle = HandleOf(mysql);
  if (handle.broken) {
    Fail(handle, kServerGone, "Server has gone away");
    return 1;
  }
  const std::string statement(text, length);
  // The statement is recorded with its connection number before the answer is asked for, so
  // failing statements are listed too.
  server.statements.emplace_back(handle.connection, statement);
  FakeAnswer answer = server.statement_answer ? server.statement_answer(statement) : FakeAnswer{};
  handle.error = 0;
  handle.error_text.clear();
  if (answer.error != 0) {
    Fail(handle, answer.error, answer.text);
    return 1;
  }
  handle.insert_id = answer.insert_id;
  // An answer with no columns is a statement without a result set, and nothing is left pending.
  if (answer.columns.empty()) return 0;
  FakeResult result;
  result.handle = mysql;
  for (const std::string& column : answer.columns) {
    MYSQL_FIELD field{};
    field.name = const_cast<char*>(column.c_str());
    result.fields.push_back(field);
  }
  result.answer = std::move(answer);
  // The names point into the answer's columns, which now live in the result.
  for (std::size_t i = 0; i < result.fields.size(); ++i) {
    result.fields[i].name = const_cast<char*>(result.answer.columns[i].c_str());
  }
  MYSQL_RES* res = result.res.get();
  server.state->results.emplace(res, std::move(result));
  handle.pending = res;
  return 0;
}

// std::exchange returns the pending result and clears it, so a second call gives null.
MYSQL_RES* UseResult(MYSQL* mysql) { return std::exchange(HandleOf(mysql).pending, nullptr); }

my_bool MoreResults(MYSQL* /*mysql*/) { return 0; }

int NextResult(MYSQL* /*mysql*/) { return -1; }

unsigned int FieldCount(MYSQL* mysql) {
  const FakeHandle& handle = HandleOf(mysql);
  return handle.pending == nullptr ? 0 : static_cast<unsigned>(ResultOf(handle.pending).fields.size());
}

unsigned int NumFields(MYSQL_RES* res) { return static_cast<unsigned>(ResultOf(res).fields.size()); }

MYSQL_FIELD* FetchFieldDirect(MYSQL_RES* res, unsigned int number) { return &ResultOf(res).fields.at(number); }

MYSQL_ROW FetchRow(MYSQL_RES* res) {
  FakeResult& result = ResultOf(res);
  // Reaching cut_after_rows fails the handle with 2013, which also marks it broken: with
  // cut_after_rows = 2, two rows come back and the third fetch returns null with the error.
  if (result.next == result.answer.cut_after_rows) {
    Fail(HandleOf(result.handle), kServerLost, "Lost connection to server during query");
    return nullptr;
  }
  if (result.next >= result.answer.rows.size()) return nullptr;
  db::Query::Row& values = result.answer.rows[result.next++];
  result.row.clear();
  result.lengths.clear();
  for (std::optional<std::string>& value : values) {
    // Values point into the answer's strings, which the result owns; NULL becomes a null pointer
    // with length 0.
    result.row.push_back(value ? value->data() : nullptr);
    result.lengths.push_back(value ? static_cast<unsigned long>(value->size()) : 0);
  }
  return result.row.data();
}

unsigned long* FetchLengths(MYSQL_RES* res) { return ResultOf(res).lengths.data(); }

// Freeing erases the result, and with it the rows and lengths handed out.
void FreeResult(MYSQL_RES* res) { Current().state->results.erase(res); }

unsigned int ErrorNumber(MYSQL* mysql) { return HandleOf(mysql).error; }

const char* ErrorText(MYSQL* mysql) { return HandleOf(mysql).error_text.c_str(); }

unsigned long RealEscapeString(MYSQL* /*mysql*/, char* to, const char* from, unsigned long length) {
  unsigned long written = 0;
  for (unsigned long i = 0; i < length; ++i) {
    // Only quotes and backslashes are escaped, so `to` needs room for twice the length plus the
    // terminator.
    if (from[i] == '\'' || from[i] == '\\') to[written++] = '\\';
    to[written++] = from[i];
  }
  to[written] = '\0';
  return written;
}

// A TLS handle reports a fixed cipher name; a handle without TLS gives null.
const char* GetSslCipher(MYSQL* mysql) { return HandleOf(mysql).tls ? "TLS_AES_256_GCM_SHA384" : nullptr; }

my_ulonglong InsertId(MYSQL* mysql) { return HandleOf(mysql).insert_id; }

}  // namespace

FakeServer::FakeServer() : state(std::make_unique<State>()) {
  // A second FakeServer while one lives throws, since every function goes through the one current
  // pointer.
  if (current != nullptr) throw std::logic_error("one fake server at a time");
  current = this;
}

FakeServer::~FakeServer() { current = nullptr; }

db::ClientLibrary FakeServer::Library() const {
  return {.get_client_info = GetClientInfo,
          .init = Init,
          .options = Options,
          .real_connect = RealConnect,
          .close = Close,
          .select_db = SelectDb,
          .real_query = RealQuery,
          .use_result = UseResult,
          .more_results = MoreResults,
          .next_result = NextResult,
          .field_count = FieldCount,
          .num_fields = NumFields,
          .fetch_field_direct = FetchFieldDirect,
          .fetch_row = FetchRow,
          .fetch_lengths = FetchLengths,
          .free_result = FreeResult,
          .error_number = ErrorNumber,
          .error_text = ErrorText,
          .real_escape_string = RealEscapeString,
          .get_ssl_cipher = GetSslCipher,
          .insert_id = InsertId};
}

// Drops the connection numbers and keeps the statement texts in the order they were run.
std::vector<std::string> StatementTexts(const FakeServer& server) {
  std::vector<std::string> texts;
  for (const auto& [connection, text] : server.statements) texts.push_back(text);
  return texts;
}

}  // namespace test_support
