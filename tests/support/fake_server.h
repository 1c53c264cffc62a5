// A stand-in for a MySQL-protocol server on 127.0.0.1 (a free port, no TLS) that answers
// each statement as the test scripts it: the hostile server the client library meets when
// the chapter database's host is not what it should be. It greets as a MariaDB 10.11
// server with mysql_native_password (protocol 4.1, EOF packets, multiple results), lets
// any login in, answers COM_INIT_DB and COM_PING with OK, and COM_QUERY with the script's
// reply. A reply is made as it is sent: a result of millions of values, or one value of
// megabytes, never sits in the test's memory. Each connection has a thread of its own;
// the destructor ends them all, whatever they wait for.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

// One value of a result row: NULL, or `text` followed by `repeat` copies of `fill`, so
// that a value of megabytes is described, not held.
struct FakeValue {
  // Implicit, so that a row reads as a list of texts.
  FakeValue(const char* value) : text(value) {}
  FakeValue(std::string value) : text(std::move(value)) {}
  static FakeValue Null();
  static FakeValue Repeated(char fill, std::size_t count);

  bool null = false;
  std::string text;
  std::size_t repeat = 0;
  char fill = 'x';
};
using FakeRow = std::vector<FakeValue>;

// The server's answer to one statement.
struct Reply {
  enum class Kind {
    kOk,       // an OK packet
    kError,    // an error packet
    kResult,   // a result set (text protocol: columns, EOF, rows, EOF)
    kSilence,  // nothing at all; the connection stays open until the client leaves or the server ends
  };

  static Reply Ok(unsigned long long affected_rows = 0, unsigned long long insert_id = 0);
  static Reply Error(unsigned error_number, std::string message);
  // A result of the given rows.
  static Reply Rows(std::vector<std::string> columns, std::vector<FakeRow> rows);
  // A result of `row_count` rows, each made by `row` (from its index) as it is sent.
  static Reply Generated(std::vector<std::string> columns, std::size_t row_count,
                         std::function<FakeRow(std::size_t)> row);
  static Reply Silence();
  // This result sent again and again, each flagged that more results follow
  // (SERVER_MORE_RESULTS_EXISTS), until the client leaves.
  Reply Endless() const;
  // This reply sent one byte a second.
  Reply Trickled() const;

  Kind kind = Kind::kOk;
  unsigned long long affected_rows = 0;
  unsigned long long insert_id = 0;
  unsigned error_number = 0;
  std::string message;
  std::vector<std::string> columns;
  std::size_t row_count = 0;
  std::function<FakeRow(std::size_t)> row;
  bool endless = false;
  bool trickle = false;
};

// Answers a statement (its text as received) on a connection (1: the first one taken).
using FakeScript = std::function<Reply(const std::string& statement, int connection)>;

struct FakeMySqlServerOptions {
  FakeScript answer;
  // The greeting (the server's first packet) sent one byte a second.
  bool trickle_greeting = false;
  // Not empty: every login is answered with an AuthSwitchRequest naming this
  // authentication plugin ("dialog"), and whatever the client sends then is let in.
  std::string switch_to_plugin;
};

// A statement as received, with the connection (from 1) that carried it.
struct ReceivedStatement {
  int connection = 0;
  std::string text;
};

class FakeMySqlServer {
 public:
  explicit FakeMySqlServer(FakeScript answer);
  explicit FakeMySqlServer(FakeMySqlServerOptions options);
  ~FakeMySqlServer();
  FakeMySqlServer(const FakeMySqlServer&) = delete;
  FakeMySqlServer& operator=(const FakeMySqlServer&) = delete;

  // The port on 127.0.0.1 to connect to (MYSQL_TCP_PORT of a program with host 127.0.0.1).
  const std::string& port() const { return port_; }

  // The connections taken so far.
  int Connections() const { return connections_; }
  // The statements received so far (COM_QUERY), in order of arrival.
  std::vector<ReceivedStatement> Statements() const;
  // How many of them begin with `prefix`.
  std::size_t CountStatements(std::string_view prefix) const;

 private:
  void Accept();
  void Serve(int client, int connection);
  void Record(int connection, std::string text);

  FakeMySqlServerOptions options_;
  int listener_ = -1;
  std::string port_;
  // Readable once the server ends: every wait of every thread watches it too.
  int stop_read_ = -1;
  int stop_write_ = -1;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;  // guards statements_ and serving_
  std::vector<ReceivedStatement> statements_;
  std::vector<std::thread> serving_;
  std::thread acceptor_;
};

// The answers of a plausible chapter database to the program's statements, so that a test
// scripts only the hostile part: user "U" (any password) logs in as uid 7; movie 1 is
// "Plausible Movie" (a DVD in English, one edition) with three chapters ("Opening",
// "Middle", "Ending"); a log row is inserted as row 1 and committed; a lost commit's check
// finds the row written. Any other statement gets an error packet that names it.
Reply ChapterDatabaseAnswer(const std::string& statement);

// The plausible chapter database, except that statements beginning with `prefix` get
// `hostile`.
FakeScript AnswerAllBut(std::string prefix, Reply hostile);

}  // namespace test_support
