#include "db/database_context.h"

#include "common/error.h"
#include "common/integer.h"
#include "db/built_in_settings.h"
#include "db/client_library.h"
#include "db/server_trust.h"

namespace db {

namespace {

// A server that stops answering ends the run instead of holding it forever.
constexpr unsigned kConnectTimeoutSeconds = 10;
constexpr unsigned kReadWriteTimeoutSeconds = 60;

// Every text goes to and comes from the server in UTF-8, whatever the system code page:
// the program converts between that and the code pages itself, exactly.
constexpr const char* kConnectionCharacterSet = "utf8mb4";

// The authentication methods the client may use: those of real MariaDB and MySQL accounts
// that never hand the password itself to the server. A server asking for another one (the
// clear-text password or an interactive dialog) is refused before anything is sent.
constexpr const char* kAllowedAuthentication = "mysql_native_password,client_ed25519";

// The server's answer to a wrong account name or password.
constexpr unsigned kAccessDenied = 1045;  // ER_ACCESS_DENIED_ERROR

struct DatabaseContext {
  const ClientLibrary* api = nullptr;
  // Kept even when connecting fails: the handle lives, like everything here, until the
  // process ends.
  MYSQL* handle = nullptr;
  bool connected = false;
  bool transaction_started = false;
  Query query;
};

DatabaseContext& Context() {
  static DatabaseContext context;
  return context;
}

DatabaseContext& OpenContext() {
  DatabaseContext& context = Context();
  if (!context.connected) throw common::Error("The chapter database is not open.");
  return context;
}

[[noreturn]] void FailStatement(const DatabaseContext& context) {
  throw common::Error(std::string("Error executing query: ") + context.api->error_text(context.handle));
}

// Sends one statement and returns its result (nullptr for a statement without one).
// Further results of the same answer are read and dropped.
MYSQL_RES* Execute(DatabaseContext& context, const std::string& statement) {
  const ClientLibrary& api = *context.api;
  // A statement is built from command-line values, far below the API's 32-bit length on Windows.
  const auto length = static_cast<unsigned long>(statement.size());
  if (api.real_query(context.handle, statement.data(), length) != 0) FailStatement(context);
  MYSQL_RES* result = api.store_result(context.handle);
  if (result == nullptr && api.field_count(context.handle) != 0) FailStatement(context);
  while (api.more_results(context.handle)) {
    if (api.next_result(context.handle) > 0) {
      if (result != nullptr) api.free_result(result);
      FailStatement(context);
    }
    if (MYSQL_RES* extra = api.store_result(context.handle)) api.free_result(extra);
  }
  return result;
}

void StartTransactionOnce(DatabaseContext& context) {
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
bool SetConnectionOptions(const ClientLibrary& api, MYSQL* handle, const ServerTrust& trust) {
  bool accepted = api.options(handle, MYSQL_SET_CHARSET_NAME, kConnectionCharacterSet) == 0 &&
                  api.options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds) == 0 &&
                  api.options(handle, MYSQL_OPT_READ_TIMEOUT, &kReadWriteTimeoutSeconds) == 0 &&
                  api.options(handle, MYSQL_OPT_WRITE_TIMEOUT, &kReadWriteTimeoutSeconds) == 0 &&
                  // TLS required and the server verified, as the built-in settings say.
                  trust.Apply(api, handle) &&
                  api.options(handle, MARIADB_OPT_RESTRICTED_AUTH, kAllowedAuthentication) == 0;
  return accepted;
}

}  // namespace

bool OpenChapterDatabase(const std::string& user_name, const std::string& password) {
  DatabaseContext& context = Context();
  if (context.connected) return true;
  context.api = &LoadClientLibrary();
  const ClientLibrary& api = *context.api;
  const BuiltInSettings& settings = BuiltIn();
  // The user's name and password as typed, in UTF-8 like everything on this connection.
  const std::string account = settings.per_user_accounts ? user_name : settings.account;
  const std::string secret = settings.per_user_accounts ? password : settings.password;
  if (context.handle == nullptr) context.handle = api.init(nullptr);
  // Lives until the connection stands: the client library reads the CA file while it connects.
  const ServerTrust trust(settings);
  if (context.handle == nullptr || !SetConnectionOptions(api, context.handle, trust)) {
    throw common::Error("Server connect failed.");
  }
  if (api.real_connect(context.handle, settings.host, account.c_str(), secret.c_str(), nullptr, 0, nullptr,
                       CLIENT_MULTI_RESULTS) == nullptr) {
    if (settings.per_user_accounts && api.error_number(context.handle) == kAccessDenied) return false;
    throw common::Error("Server connect failed.");
  }
  if (!trust.Holds(api, context.handle)) throw common::Error("Server connect failed.");
  if (api.select_db(context.handle, settings.account) != 0) {
    throw common::Error(std::string("failed to select database: ") + api.error_text(context.handle));
  }
  context.connected = true;
  return true;
}

void Query::Close() {
  columns_.clear();
  rows_.clear();
}

void Query::Assign(std::vector<std::string> columns, std::vector<Row> rows) {
  columns_ = std::move(columns);
  rows_ = std::move(rows);
}

std::size_t Query::ColumnIndex(std::string_view column) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameColumnName(columns_[i], column)) return i;
  }
  throw common::Error("Field not found : \"" + std::string(column) + "\"");
}

std::string Query::Record::FieldText(std::string_view column) const {
  const std::size_t index = query_->ColumnIndex(column);
  if (index_ >= query_->rows_.size()) return std::string();
  const auto& value = query_->rows_[index_][index];
  return value ? *value : std::string();
}

std::int32_t Query::Record::FieldInteger(std::string_view column) const {
  const std::string text = FieldText(column);
  return text.empty() ? 0 : common::ToIntegerOrThrow(text);
}

Query& RunQuery(const std::string& statement) {
  DatabaseContext& context = OpenContext();
  const ClientLibrary& api = *context.api;
  context.query.Close();
  StartTransactionOnce(context);
  MYSQL_RES* result = Execute(context, statement);
  std::vector<std::string> columns;
  std::vector<Query::Row> rows;
  if (result != nullptr) {
    const unsigned column_count = api.num_fields(result);
    for (unsigned i = 0; i < column_count; ++i) {
      const MYSQL_FIELD* field = api.fetch_field_direct(result, i);
      columns.emplace_back(field != nullptr && field->name != nullptr ? field->name : "");
    }
    while (MYSQL_ROW row = api.fetch_row(result)) {
      const unsigned long* lengths = api.fetch_lengths(result);
      Query::Row values(column_count);
      for (unsigned i = 0; i < column_count; ++i) {
        if (row[i] != nullptr) values[i] = std::string(row[i], lengths != nullptr ? lengths[i] : 0);
      }
      rows.push_back(std::move(values));
    }
    api.free_result(result);
  }
  context.query.Assign(std::move(columns), std::move(rows));
  return context.query;
}

void RunStatementAndCommit(const std::string& statement) {
  DatabaseContext& context = OpenContext();
  const ClientLibrary& api = *context.api;
  context.query.Close();
  StartTransactionOnce(context);
  if (MYSQL_RES* result = Execute(context, statement)) api.free_result(result);
  if (MYSQL_RES* result = Execute(context, "COMMIT AND CHAIN")) api.free_result(result);
}

std::string Quote(std::string_view value) {
  DatabaseContext& context = OpenContext();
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
