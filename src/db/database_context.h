// The database context of a run: the client library, the connection to the chapter
// database with the run's settings (host, account, also the schema, password, trust), the one
// transaction every statement runs in, the logged-in user, and the random numbers that
// spread the run's connects. app makes one per run and hands it to whatever talks to the
// database. It is opened at most once and never closed: no statement rolls back, nothing
// disconnects, the connection ends with the process. Only a connection that broke (or a
// cluster node that stopped serving) is replaced by a new one, to the same servers, before
// the statement runs again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/line_out.h"
#include "db/connect_retry.h"
#include "db/settings.h"

namespace db {

// The result of a statement: every row in memory, values by column name. The rows are
// walked with a range-for (`for (const Query::Record row : query)`); a statement that
// selects one row reads its values from the query itself.
class Query {
 public:
  using Row = std::vector<std::optional<std::string>>;  // nullopt: NULL

  // One row of the result. Valid while the query keeps this result.
  class Record {
   public:
    Record(const Query& query, std::size_t index) : query_(&query), index_(index) {}

    // The row's value of a column as the server delivered it; NULL and "no row" (an index
    // past the last row) read as empty text. Fails with "Field not found : "column"".
    std::string FieldText(std::string_view column) const;
    // True when the result has the column.
    bool HasColumn(std::string_view column) const { return query_->FindColumn(column).has_value(); }

   private:
    const Query* query_;
    std::size_t index_;
  };

  class Iterator {
   public:
    Iterator(const Query& query, std::size_t index) : query_(&query), index_(index) {}
    Record operator*() const { return Record(*query_, index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const Query* query_;
    std::size_t index_;
  };

  // Replaces the result by the given columns and rows.
  void Assign(std::vector<std::string> columns, std::vector<Row> rows);

  std::size_t RecordCount() const { return rows_.size(); }
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, rows_.size()); }

  // The first row's value (Record::FieldText); with no row it reads as empty text. As
  // integers the values are read through db::Field (movie_rows.h).
  std::string FieldText(std::string_view column) const { return Record(*this, 0).FieldText(column); }

 private:
  std::optional<std::size_t> FindColumn(std::string_view column) const;
  std::size_t ColumnIndex(std::string_view column) const;

  std::vector<std::string> columns_;
  std::vector<Row> rows_;
};

// Fails with "Field not found : "column"": the result read has no such column.
[[noreturn]] void ThrowFieldNotFound(std::string_view column);

// After a commit whose answer was lost: the statement that tells whether the insert was
// committed after all, from the row id the server gave it (one value, "1" or "0").
using CommitCheck = std::function<std::string(unsigned long long row_id)>;

struct ClientLibrary;
// Gives the client library's functions (LoadClientLibrary, or a test's scripted ones);
// called by the first Open.
using ClientLibraryLoader = std::function<ClientLibrary()>;

class DatabaseContext {
 public:
  // The context talks to the servers `settings` name, through the functions that
  // `load_library` gives, and waits on `clock`. `wait_notice` takes the lines that say,
  // while a person watches standard error, that the connect waits for busy servers (app
  // gives it the standard error printer).
  DatabaseContext(Settings settings, ClientLibraryLoader load_library, common::LineOut wait_notice,
                  Clock clock = SystemClock());
  ~DatabaseContext();
  DatabaseContext(const DatabaseContext&) = delete;
  DatabaseContext& operator=(const DatabaseContext&) = delete;

  // Loads the client library, connects (to one of the settings' servers, each with its
  // port or the settings' default port, no socket, multiple results allowed; see
  // connect_retry.h for the waits while servers are busy) and selects the schema. Does
  // nothing once the context is open. The account is the settings' one, or with per-user
  // accounts the user's own (name and password in UTF-8); false when the server refuses
  // that user's name or password. Fails with the library-load or version message, "Server
  // connect failed." (also for settings marked unusable, before anything is loaded) or
  // "failed to select database: <client library's error text>".
  bool Open(const std::string& user_name, const std::string& password);

  // Runs a statement with a result and returns the whole result, which the caller owns.
  // The first statement of the run is preceded by "START TRANSACTION". Fails with "Error
  // executing query: <client library's error text>".
  Query RunQuery(const std::string& statement);

  // Runs a statement without a result, then commits with "COMMIT AND CHAIN", which opens
  // the next transaction at once. Fails like RunQuery. When the connection breaks before
  // the commit, the server has rolled the statement back, and both run again on a new
  // connection; when it breaks during the commit, the failure is raised, since the server
  // may have committed. With `committed` (CommitCheck) the program then connects again,
  // asks, and inserts again only when the row is not there.
  void RunStatementAndCommit(const std::string& statement, const CommitCheck& committed = {});

  // The value as a single-quoted SQL string literal, escaped for the connection's
  // character set, so that the server receives exactly these bytes. Needs an open context.
  std::string Quote(std::string_view value) const;

  const Settings& ConnectionSettings() const;

  // The uid of the logged-in user as text (login.h); empty before a successful login.
  const std::string& UserId() const { return user_id_; }
  void SetUserId(std::string user_id) { user_id_ = std::move(user_id); }

  // The library, the connection and its servers, as the implementation keeps them.
  struct Connection;

 private:
  std::unique_ptr<Connection> connection_;
  std::string user_id_;
};

}  // namespace db
