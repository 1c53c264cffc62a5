// A scripted stand-in for the MySQL client library: the table of functions the database
// context is handed, answering from a script instead of a server. A test scripts each
// connect (refused, busy, a TLS failure, ...) and each statement (rows, an error, a
// connection that breaks midway), and reads what the context sent. One fake server at a
// time: the table's plain functions find it through the one that is alive.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/client_library.h"
#include "db/database_context.h"

namespace test_support {

// The answer to one connect: error 0 connects.
struct FakeConnectAnswer {
  unsigned error = 0;
  std::string text;
  bool tls = true;  // false: the connection stands without TLS
};

// The answer to one statement. A result when `columns` is not empty.
struct FakeAnswer {
  unsigned error = 0;  // 2006 and 2013 also end the connection
  std::string text;
  std::vector<std::string> columns;
  std::vector<db::Query::Row> rows;
  // The connection breaks (2013) after this many rows of the result have been read.
  std::size_t cut_after_rows = std::numeric_limits<std::size_t>::max();
  unsigned long long insert_id = 0;
};

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // The client library's table, answering from this server.
  db::ClientLibrary Library() const;

  // Scripts: every connect to `host` and `port`, every statement. By default each
  // connects and each statement succeeds without a result.
  std::function<FakeConnectAnswer(const std::string& host, unsigned port)> connect_answer;
  std::function<FakeAnswer(const std::string& statement)> statement_answer;

  // What the context did: each connect attempt (host:port), each statement with the
  // number of the connection it came on (1 for the first that stood), each string option
  // set (MYSQL_OPT_SSL_CA and the like) and each option set without a string.
  std::vector<std::string> connect_attempts;
  std::vector<std::pair<int, std::string>> statements;
  std::vector<std::pair<int, std::string>> string_options;
  std::vector<int> other_options;
  std::string account;   // of the last connect
  std::string password;  // of the last connect

  // The handles and results the fake gives out.
  struct State;
  std::unique_ptr<State> state;
};

// The statements sent, without the connection numbers.
std::vector<std::string> StatementTexts(const FakeServer& server);

}  // namespace test_support
