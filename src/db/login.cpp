#include "db/login.h"

#include <utility>

#include "common/console.h"
#include "common/text.h"
#include "db/database_context.h"
#include "platform/text.h"

namespace db {

namespace {

bool EndsWithSpace(const std::string& text) { return !text.empty() && text.back() == ' '; }

// The server compares names and passwords as its collation says, which ignores trailing
// spaces ("demo " matches "demo"). A name or password typed with trailing spaces must
// match the stored one with exactly those spaces: the lengths are compared as well.
// Letter case stays the collation's matter. Other logins are not asked again.
bool SameLengthsAsStored(DatabaseContext& database, const std::string& user_name, const std::string& password) {
  const bool check_password = !database.ConnectionSettings().per_user_accounts && EndsWithSpace(password);
  if (!EndsWithSpace(user_name) && !check_password) return true;
  std::string statement = "SELECT COUNT(*) AS exact FROM users WHERE user=" + database.Quote(user_name) +
                          " AND CHAR_LENGTH(user)=CHAR_LENGTH(" + database.Quote(user_name) + ")";
  if (check_password) {
    statement += " AND pass=" + database.Quote(password) + " AND CHAR_LENGTH(pass)=CHAR_LENGTH(" +
                 database.Quote(password) + ")";
  }
  statement += ";";
  return database.RunQuery(statement).FieldText("exact") == "1";
}

}  // namespace

bool LoginUser(DatabaseContext& database, const std::string& user_name, const std::string& password) {
  // Both arrive in UTF-8, the connection's character set.
  std::string statement = "SELECT uid,level FROM users WHERE user=" + database.Quote(user_name);
  // With per-user accounts the server has checked the password when it let the user in.
  if (!database.ConnectionSettings().per_user_accounts) statement += " AND pass=" + database.Quote(password);
  // The name's collation ignores accents as well as letter case ("démo" matches "demo"):
  // the name must match letter for letter, letter case aside.
  statement += " AND BINARY LOWER(user)=LOWER(" + database.Quote(user_name) + ");";
  const Query query = database.RunQuery(statement);
  if (query.RecordCount() != 1) return false;
  std::string user_id = query.FieldText("uid");
  if (!SameLengthsAsStored(database, user_name, password)) return false;
  database.SetUserId(std::move(user_id));
  return true;
}

bool OpenAndLogIn(DatabaseContext& database, const std::string& user_name, const std::string& password,
                  const common::LineOut& out) {
  if (database.Open(user_name, password) && LoginUser(database, user_name, password)) return true;
  out("The user or password is incorrect.");
  return false;
}

void LogMovieExport(DatabaseContext& database, const std::string& movie_id, std::string_view form) {
  const std::string log_text = "fid=" + movie_id + ":down>CLI:" + std::string(form);
  const std::string date = platform::LocalDate();
  // The locale's time format may hold letters of its code page (a Greek or Japanese one).
  const std::string time = common::SystemToUtf8(platform::LocalLongTime());
  // After a commit whose answer was lost, the definer function of sql/grants.sql tells
  // whether the row is there (the account may not read `logs` itself).
  const auto committed = [&](unsigned long long row_id) {
    return "SELECT tessella_log_written(" + std::to_string(row_id) + "," + database.Quote(database.UserId()) + "," +
           database.Quote(log_text) + ") AS written;";
  };
  database.RunStatementAndCommit("INSERT INTO logs (l_uid,datum,uhr,log) VALUES (" + database.Quote(database.UserId()) +
                                     "," + database.Quote(date) + "," + database.Quote(time) + "," +
                                     database.Quote(log_text) + ");",
                                 committed);
}

}  // namespace db
