/*
 * Tests two layers of the chapter database code. The first is Query, Query::Record and Field,
 * which read a fixed result by column name as text or integer. The second is DatabaseContext,
 * driven by a scripted fake client library and a fake clock. Fixture builds a context whose loader
 * counts loads and hands over the fake server's library. Each test scripts the fake's answers to
 * connects and statements, runs the context, and then checks what the fake recorded (statements
 * per connection, connect attempts, options, account) together with the waits on the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "db/client_library.h"
#include "db/connect_retry.h"
#include "db/database_context.h"
#include "db/movie_rows.h"
#include "support/error_of.h"
#include "support/fake_client_library.h"
#include "support/fake_clock.h"

namespace db {
namespace {

// Two rows over four columns, so empty text and NULL can be told apart: the second row has an
// empty title and a NULL typ, and the first row has a NULL notiz.
Query MakeQuery() {
  Query query;
  query.Assign({"fid", "title", "typ", "notiz"}, {{"7", "Alien", "1", std::nullopt}, {"8", "", std::nullopt, "x"}});
  return query;
}

// FieldText on the Query itself reads row 0, as the "7" shows. Record(query, 1) pins the second
// row, where NULL reads as "" for text and as 0 for an integer.
TEST(DatabaseQuery, ValuesByColumnNameAsTextOrInteger) {
  Query query = MakeQuery();
  ASSERT_EQ(query.RecordCount(), 2u);
  EXPECT_EQ(query.FieldText("fid"), "7");
  EXPECT_EQ(Field::Of(Query::Record(query, 0), "fid").Integer(), 7);
  EXPECT_EQ(query.FieldText("notiz"), "");  // NULL
  EXPECT_EQ(query.FieldText("FID"), "7");   // column names compare without case
  const Query::Record second(query, 1);
  EXPECT_EQ(second.FieldText("title"), "");
  EXPECT_EQ(Field::Of(second, "typ").Integer(), 0);  // NULL
  EXPECT_EQ(second.FieldText("notiz"), "x");
}

// Iteration yields one Record per row in stored order. Index 2 is one past the last of two rows:
// known columns there read as "" and 0, but an unknown column still throws.
TEST(DatabaseQuery, RowsAreWalkedInOrderAndPastTheLastReadAsNoRow) {
  Query query = MakeQuery();
  std::vector<std::string> titles;
  for (const Query::Record row : query) titles.push_back(row.FieldText("fid") + ":" + row.FieldText("title"));
  EXPECT_EQ(titles, (std::vector<std::string>{"7:Alien", "8:"}));
  const Query::Record past_the_last(query, 2);
  EXPECT_EQ(past_the_last.FieldText("title"), "");
  EXPECT_EQ(Field::Of(past_the_last, "typ").Integer(), 0);
  EXPECT_THROW(past_the_last.FieldText("ordered"), common::Error);
}

// With no rows, a column named in Assign's first argument still reads as "", while an unnamed one
// throws, so column lookup does not depend on any row being present.
TEST(DatabaseQuery, EmptyResultStillKnowsItsColumns) {
  Query query;
  query.Assign({"sprache"}, {});
  EXPECT_EQ(query.RecordCount(), 0u);
  EXPECT_EQ(query.FieldText("sprache"), "");
  EXPECT_THROW(query.FieldText("title"), common::Error);
}

TEST(DatabaseQuery, MissingColumnAndNonIntegerText) {
  Query query = MakeQuery();
  EXPECT_EQ(test_support::ErrorOf([&] { query.FieldText("ordered"); }), "Field not found : \"ordered\"");
  // A row's field of a column the result lacks is taken without failing; reading it fails.
  const Field missing = Field::Of(Query::Record(query, 0), "ordered");
  EXPECT_EQ(test_support::ErrorOf([&] { missing.Text(); }), "Field not found : \"ordered\"");
  EXPECT_THROW(missing.Integer(), common::Error);
  // Integer parses the field's text, and non-numeric text fails with the same wording as
  // ToIntegerOrThrow.
  EXPECT_EQ(test_support::ErrorOf([&] { Field::Of(Query::Record(query, 0), "title").Integer(); }),
            "\"Alien\" is an invalid integer");
}

// The context against a scripted client library (support/fake_client_library.h), on a
// fake clock: what it sends, when it connects again, how long it waits.
using test_support::CauseOf;
using test_support::ErrorOf;
using test_support::FakeAnswer;
using test_support::FakeConnectAnswer;
using test_support::FakeServer;
using test_support::StatementTexts;
using Statements = std::vector<std::pair<int, std::string>>;

// One host and a fixed account and password; TheSettingsNameTheServersAndTheAccount checks that
// these two reach the fake server.
Settings TestSettings() {
  Settings settings;
  settings.host = "db1";
  settings.account = "tessel01";
  settings.password = "Qm6nT8rY7wBy2bAd";
  return settings;
}

// The loader that Context passes captures this, so a Fixture must outlive every context it makes;
// the tests declare the Fixture first, so it is destroyed after the context.
struct Fixture {
  FakeServer server;
  test_support::FakeClock clock;
  // Counts calls of the loader; UnusableSettingsLoadNothing expects it to stay 0.
  int loads = 0;

  // Builds a context without connecting, for tests whose connect is meant to fail. The text
  // callback discards what it is given, and the context runs on the fake clock.
  std::unique_ptr<DatabaseContext> Context(Settings settings = TestSettings()) {
    return std::make_unique<DatabaseContext>(
        std::move(settings),
        [this] {
          ++loads;
          return server.Library();
        },
        [](std::string_view) {}, clock.Clock());
  }
  // Also opens as "demo" and expects success, so it suits only tests whose first connect is
  // answered.
  std::unique_ptr<DatabaseContext> Open(Settings settings = TestSettings()) {
    auto context = Context(std::move(settings));
    EXPECT_TRUE(context->Open("demo", "secret"));
    return context;
  }
};

// The message and cause of the error that one call raises.
template <typename Call>
std::pair<std::string, std::string> MessageAndCause(const Call& call) {
  // Returns the what() and cause() of the common::Error the call throws, or an empty pair when the
  // call returns; other exception types pass through.
  try {
    call();
  } catch (const common::Error& error) {
    return {error.what(), error.cause()};
  }
  return {};
}

// Builds count rows, each with columns copies of a value made of value_bytes 'x' bytes, every
// column named "value". A value_bytes of 0 gives empty values that are not NULL.
FakeAnswer Rows(std::size_t count, std::size_t value_bytes = 1, std::size_t columns = 1) {
  FakeAnswer answer;
  answer.columns.assign(columns, "value");
  for (std::size_t i = 0; i < count; ++i) {
    answer.rows.emplace_back(columns, std::optional<std::string>(std::string(value_bytes, 'x')));
  }
  return answer;
}

// An answer carrying only an error number and its text; every other field keeps its default.
FakeAnswer Failure(unsigned error, std::string text) {
  FakeAnswer answer;
  answer.error = error;
  answer.text = std::move(text);
  return answer;
}

// A statement that fails the first time it is sent: the context sends it again on a new
// connection only when the server kept nothing of the transaction.
TEST(DatabaseContextScripted, AFailedStatementRunsAgainOnANewConnectionOnlyWhenNothingWasKept) {
  // Three rows, with the fake breaking the result off after the first one is delivered.
  FakeAnswer cut = Rows(3);
  cut.cut_after_rows = 1;
  struct Case {
    const char* what;
    FakeAnswer first;
    bool again;
  } cases[] = {
      {"cut mid-result", cut, true},
      {"server gone", Failure(2006, "Server has gone away"), true},
      {"deadlock, rolled back", Failure(1213, "Deadlock found when trying to get lock"), true},
      {"cluster node not serving", Failure(1047, "WSREP has not yet prepared node for application use"), true},
      {"missing table", Failure(1146, "Table 'tessel01.filme' doesn't exist"), false},
      {"statement time limit", Failure(1969, "Query execution was interrupted (max_statement_time exceeded)"), false},
  };
  // Each case gets a fresh Fixture. Only the SELECT is counted, so START TRANSACTION always gets
  // an empty answer, the first SELECT gets the case's answer, and every later SELECT gets three
  // rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    int selects = 0;
    fixture.server.statement_answer = [&](const std::string& statement) {
      if (statement != "SELECT title FROM filme") return FakeAnswer{};
      return selects++ == 0 ? c.first : Rows(3);
    };
    auto context = fixture.Open();
    if (c.again) {
      EXPECT_EQ(context->RunQuery("SELECT title FROM filme").RecordCount(), 3U);
      // The first member numbers the connection the statement went over: 1 is the first
      // connection, 2 the one opened after the failure.
      Statements expected{{1, "START TRANSACTION"}, {1, "SELECT title FROM filme"}};
      // After a node said it does not serve, the next one is asked first whether it does.
      if (c.first.error == 1047) {
        expected.emplace_back(2,
                              "SHOW STATUS WHERE Variable_name IN ('wsrep_ready','wsrep_cluster_status',"
                              "'wsrep_local_state_comment')");
      }
      expected.emplace_back(2, "START TRANSACTION");
      expected.emplace_back(2, "SELECT title FROM filme");
      EXPECT_EQ(fixture.server.statements, expected);
      // The backoff before reconnecting shows up as a single wait on the fake clock.
      EXPECT_EQ(fixture.clock.waits.size(), 1U);  // a wait before the new connection
    } else {
      // A failure that is not repeated reaches the caller as the server's text after "Error
      // executing query: ", and no second connection is made.
      EXPECT_EQ(ErrorOf([&] { context->RunQuery("SELECT title FROM filme"); }),
                "Error executing query: " + c.first.text);
      EXPECT_EQ(fixture.server.statements, (Statements{{1, "START TRANSACTION"}, {1, "SELECT title FROM filme"}}));
    }
  }
}

// Every statement except START TRANSACTION loses the connection, so each reconnect fails in the
// same way. The attempts are the first connect plus kMostReconnects reconnects.
TEST(DatabaseContextScripted, ConnectionsThatKeepBreakingEndAfterTheMostReconnects) {
  Fixture fixture;
  fixture.server.statement_answer = [](const std::string& statement) {
    return statement == "START TRANSACTION" ? FakeAnswer{} : Failure(2013, "Lost connection to server during query");
  };
  auto context = fixture.Open();
  EXPECT_EQ(ErrorOf([&] { context->RunQuery("SELECT 1"); }),
            "Error executing query: Lost connection to server during query");
  EXPECT_EQ(fixture.server.connect_attempts.size(), 1 + kMostReconnects);
}

// The log row's insert and its commit: a connection lost during the commit leaves the
// row committed or not, and the check decides whether it is inserted again.
TEST(DatabaseContextScripted, ALostCommitIsCheckedBeforeTheRowIsWrittenAgain) {
  // The exact text that committed below builds for insert id 41, which the fake returns for the
  // insert.
  const std::string insert = "INSERT INTO logs (log) VALUES ('x')";
  const std::string check = "SELECT tessella_log_written(41) AS written";
  struct Case {
    const char* what;
    unsigned commit_error;     // of the first commit; 0: answered
    const char* check_answer;  // nullptr: the check itself fails
    bool with_check;
    bool succeeds;
    int inserts;  // sent in all
    bool checked;
  } cases[] = {
      {"commit answered", 0, "1", true, true, 1, false},
      {"lost, the row is there", 2013, "1", true, true, 1, true},
      {"lost, the row is not there", 2013, "0", true, true, 2, true},
      {"lost, the check cannot tell", 2013, "maybe", true, false, 1, true},
      {"lost, the check fails", 2013, nullptr, true, false, 1, true},
      {"lost, no check", 2013, "1", false, false, 1, false},
      {"deadlock: rolled back, all again", 1213, "1", true, true, 2, false},
      {"cluster node lost its quorum: may be committed", 1180, "1", true, true, 1, true},
      {"cluster node lost its quorum, not committed", 1180, "0", true, true, 2, true},
  };
  // Only the first COMMIT AND CHAIN fails, and only when commit_error is set; later commits
  // succeed. The check answers the case's text in a column named written, or fails with 1146 when
  // no answer is given. A "maybe" answer is neither yes nor no, so the call fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    int commits = 0;
    int checks = 0;
    fixture.server.statement_answer = [&](const std::string& statement) {
      if (statement == insert) {
        FakeAnswer answer;
        answer.insert_id = 41;
        return answer;
      }
      if (statement == "COMMIT AND CHAIN" && commits++ == 0 && c.commit_error != 0) {
        return Failure(c.commit_error, "Lost connection to server during query");
      }
      if (statement == check) {
        ++checks;
        if (c.check_answer == nullptr) return Failure(1146, "Table 'x' doesn't exist");
        FakeAnswer answer;
        answer.columns = {"written"};
        answer.rows = {{c.check_answer}};
        return answer;
      }
      return FakeAnswer{};
    };
    auto context = fixture.Open();
    // Turns the row id from the insert's insert_id into the check statement. An empty CommitCheck
    // means no check, so a commit whose outcome is unknown becomes an error instead of a second
    // insert.
    const CommitCheck committed = [&](unsigned long long row_id) {
      return "SELECT tessella_log_written(" + std::to_string(row_id) + ") AS written";
    };
    const auto run = [&] { context->RunStatementAndCommit(insert, c.with_check ? committed : CommitCheck{}); };
    // ErrorOf yields a value only when the call threw, so has_value means failure.
    EXPECT_EQ(ErrorOf(run).has_value(), !c.succeeds);
    const std::vector<std::string> sent = StatementTexts(fixture.server);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), insert), c.inserts);
    // The check is asked only when the commit's outcome is unknown.
    EXPECT_EQ(checks > 0, c.checked);
  }
}

// The bounds the cases pin down: 10,000 rows passes and 10,001 fails; 64 columns passes and 65
// fails. Byte size counts per-value bookkeeping on top of the value bytes, so 8 values of 1 MiB
// fail while 7 pass, and 10,000 rows of 40 empty values fail while 20 pass.
TEST(DatabaseContextScripted, AResultBeyondTheBoundsEndsTheConnection) {
  constexpr std::size_t kMebibyte = std::size_t{1024} * 1024;
  struct Case {
    const char* what;
    std::size_t rows;
    std::size_t value_bytes;
    std::size_t columns;
    bool too_large;
  } cases[] = {
      {"10,000 rows", 10000, 1, 1, false},
      {"10,001 rows", 10001, 1, 1, true},
      {"7 MiB of values", 7, kMebibyte, 1, false},
      {"8 MiB of values and their bookkeeping", 8, kMebibyte, 1, true},
      {"64 columns", 10, 0, 64, false},
      {"65 columns", 1, 0, 65, true},
      // Empty values cost their bookkeeping: 10,000 rows of 40 empty values are over 8 MiB.
      {"10,000 rows of 20 empty values", 10000, 0, 20, false},
      {"10,000 rows of 40 empty values", 10000, 0, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    fixture.server.statement_answer = [&](const std::string& statement) {
      return statement == "SELECT value" ? Rows(c.rows, c.value_bytes, c.columns) : FakeAnswer{};
    };
    auto context = fixture.Open();
    // Within the bounds every row comes back.
    if (!c.too_large) {
      EXPECT_EQ(context->RunQuery("SELECT value").RecordCount(), c.rows);
      continue;
    }
    EXPECT_EQ(ErrorOf([&] { context->RunQuery("SELECT value"); }),
              "The chapter database sent a result that is too large.");
    // The connection is gone with the rest of the result: nothing more is sent on it.
    EXPECT_EQ(ErrorOf([&] { context->RunQuery("SELECT 1"); }), "The chapter database is not open.");
    // The context does not connect again on its own after the too-large result; the next query is
    // refused as not open.
    EXPECT_EQ(fixture.server.connect_attempts.size(), 1U);
  }
}

// What a failed connect tells of the servers decides how long the context waits for
// them, on its clock, and the cause names the failure in plain words.
TEST(DatabaseContextScripted, ConnectFailuresWaitAsTheirServersDeserve) {
  // spent is the time Open used on the fake clock: kNotThereBudget when no server is there,
  // kConnectBudget when one is busy or restarting, and zero for failures that are not tried again.
  // cause is the text expected inside the error's cause, prefixed with host and port.
  struct Case {
    const char* what;
    FakeConnectAnswer answer;
    std::chrono::milliseconds spent;
    const char* cause;
  } cases[] = {
      {"not there",
       {2002, "Can't connect to local server through socket '/x/sock' (2)"},
       kNotThereBudget,
       "db1:3306: no socket file (no server runs there)"},
      {"refused",
       {2003, "Can't connect to MySQL server on 'db1' (111)"},
       kNotThereBudget,
       "db1:3306: connection refused"},
      {"busy", {1040, "Too many connections"}, kConnectBudget, "db1:3306: busy: no free connection"},
      {"restarting", {1053, "Server shutdown in progress"}, kConnectBudget, "db1:3306: busy: starting"},
      {"wrong password",
       {1045, "Access denied for user 'tessel01'@'h'"},
       std::chrono::milliseconds(0),
       "db1:3306: the server refused the account's login"},
      {"unknown CA",
       {2026, "TLS/SSL error: self-signed certificate in certificate chain"},
       std::chrono::milliseconds(0),
       "db1:3306: certificate not trusted: issued by an unknown CA"},
      {"expired",
       {2026, "TLS/SSL error: certificate has expired"},
       std::chrono::milliseconds(0),
       "db1:3306: certificate not trusted: expired"},
      {"another host",
       {2026, "TLS/SSL error: Validation of SSL server certificate failed"},
       std::chrono::milliseconds(0),
       "db1:3306: certificate not trusted: it does not name this host"},
      {"pin",
       {2026, "Fingerprint verification of server certificate failed"},
       std::chrono::milliseconds(0),
       "db1:3306: certificate not trusted: not the pinned fingerprint"},
      {"no TLS offered", {0, "", false}, std::chrono::milliseconds(0), "db1:3306: the server offers no TLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    // Every connect attempt gets the same answer, so a retried server keeps failing until its
    // budget runs out.
    fixture.server.connect_answer = [&](const std::string&, unsigned) { return c.answer; };
    Settings settings = TestSettings();
    settings.port = 3306;
    auto context = fixture.Context(settings);
    const auto [message, cause] = MessageAndCause([&] { context->Open("demo", "secret"); });
    EXPECT_EQ(message, "Server connect failed.");
    EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    EXPECT_EQ(fixture.clock.Spent(), c.spent);
    // Servers worth waiting for are tried again; the others once.
    EXPECT_EQ(fixture.server.connect_attempts.size() > 2, c.spent.count() > 0);
  }
}

// The first five connects are refused as busy and the sixth succeeds, so exactly six attempts are
// made. There are at least five waits because a single backoff may be slept in several steps, and
// the total stays under kConnectBudget.
TEST(DatabaseContextScripted, ABusyServerThatMakesRoomTakesTheConnection) {
  Fixture fixture;
  int attempts = 0;
  fixture.server.connect_answer = [&](const std::string&, unsigned) {
    return ++attempts <= 5 ? FakeConnectAnswer{1040, "Too many connections"} : FakeConnectAnswer{};
  };
  auto context = fixture.Open();
  EXPECT_EQ(attempts, 6);
  // Five waits, each slept in steps short enough for the wait notice's pace.
  EXPECT_GE(fixture.clock.waits.size(), 5U);
  EXPECT_LT(fixture.clock.Spent(), kConnectBudget);
}

// The settings decide how the server is trusted.
TEST(DatabaseContextScripted, TheSettingsDecideTheTlsOptions) {
  Settings pinned = TestSettings();
  pinned.tls_fingerprint = "3E:17:1C";
  Settings own_ca = TestSettings();
  own_ca.tls_ca = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  Settings plain = TestSettings();
  plain.tls_required = false;
  struct Case {
    const char* what;
    Settings settings;
    bool ca_file, pin, verify;
  } cases[] = {
      {"system CAs", TestSettings(), false, false, true},
      {"own CA", own_ca, true, false, true},
      {"pinned", pinned, false, true, false},
      {"insecure-plain", plain, false, false, false},
  };
  // other_options records only option ids, not their values. SSL_ENFORCE therefore appears once
  // even in the plain case, which is told apart by the missing certificate verification.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    auto context = fixture.Open(c.settings);
    bool ca_file = false;
    std::string pin;
    for (const auto& [option, value] : fixture.server.string_options) {
      // Only a non-empty CA value counts, so an SSL_CA option set to an empty value is not taken
      // as a CA file.
      ca_file = ca_file || (option == MYSQL_OPT_SSL_CA && !value.empty());
      if (option == MARIADB_OPT_TLS_PEER_FP) pin = value;
    }
    const std::vector<int>& others = fixture.server.other_options;
    EXPECT_EQ(ca_file, c.ca_file);
    EXPECT_EQ(pin, c.pin ? "3E:17:1C" : "");
    EXPECT_EQ(std::count(others.begin(), others.end(), MYSQL_OPT_SSL_VERIFY_SERVER_CERT), c.verify ? 1 : 0);
    EXPECT_EQ(std::count(others.begin(), others.end(), MYSQL_OPT_SSL_ENFORCE), 1);
  }
}

// A host entry without a port takes settings.port, giving "db1:3306" and "db2:3307". Since the
// first connect succeeds, only one attempt is recorded, and it may go to either server.
TEST(DatabaseContextScripted, TheSettingsNameTheServersAndTheAccount) {
  Fixture fixture;
  Settings list = TestSettings();
  list.host = "db1, db2:3307";
  list.port = 3306;
  fixture.Open(list);
  EXPECT_EQ(fixture.server.account, "tessel01");
  EXPECT_EQ(fixture.server.password, "Qm6nT8rY7wBy2bAd");
  const std::vector<std::string>& first = fixture.server.connect_attempts;
  EXPECT_TRUE(first == std::vector<std::string>{"db1:3306"} || first == std::vector<std::string>{"db2:3307"});
}

// With per_user_accounts the login uses the name and password given to Open instead of the
// settings' account, and a refused login makes Open return false instead of throwing.
TEST(DatabaseContextScripted, PerUserAccountsLogInAsTheUser) {
  Fixture fixture;
  Settings own_accounts = TestSettings();
  own_accounts.per_user_accounts = true;
  fixture.server.connect_answer = [](const std::string&, unsigned) {
    return FakeConnectAnswer{1045, "Access denied for user 'demo'@'h'"};
  };
  EXPECT_FALSE(fixture.Context(own_accounts)->Open("demo", "secret"));  // a wrong password, no error
  EXPECT_EQ(fixture.server.account, "demo");
  EXPECT_EQ(fixture.server.password, "secret");
}

// Settings that carry an unusable reason make Open throw "Server connect failed." with that reason
// as the cause, before the client library is loaded, so loads stays 0.
TEST(DatabaseContextScripted, UnusableSettingsLoadNothing) {
  Fixture fixture;
  Settings unusable = TestSettings();
  unusable.unusable = "the site settings file /etc/site.conf is refused: its folder can be changed";
  auto context = fixture.Context(unusable);
  const auto [message, cause] = MessageAndCause([&] { context->Open("demo", "secret"); });
  EXPECT_EQ(message, "Server connect failed.");
  EXPECT_EQ(cause, unusable.unusable);
  EXPECT_EQ(fixture.loads, 0);
}

}  // namespace
}  // namespace db
