#include "db/login.h"

#include "common/console.h"
#include "db/built_in_settings.h"
#include "db/database_context.h"

namespace db {

namespace {

std::string& StoredUserId() {
  static std::string user_id;
  return user_id;
}

}  // namespace

bool LoginUser(const std::string& user_name, const std::string& password) {
  // Both arrive in UTF-8, the connection's character set.
  std::string statement = "SELECT uid,level FROM users WHERE user=" + Quote(user_name);
  // With per-user accounts the server has checked the password when it let the user in.
  if (!BuiltIn().per_user_accounts) statement += " AND pass=" + Quote(password);
  statement += ";";
  Query& query = RunQuery(statement);
  if (query.RecordCount() != 1) return false;
  StoredUserId() = query.FieldText("uid");
  return true;
}

const std::string& CurrentUserId() { return StoredUserId(); }

bool OpenAndLogIn(const std::string& user_name, const std::string& password) {
  if (OpenChapterDatabase(user_name, password) && LoginUser(user_name, password)) return true;
  common::WriteLine("The user or password is incorrect.");
  return false;
}

}  // namespace db
