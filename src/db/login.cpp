#include "db/login.h"

#include "common/console.h"
#include "common/text.h"
#include "db/database_context.h"

namespace db {

namespace {

std::string& StoredUserId() {
  static std::string user_id;
  return user_id;
}

}  // namespace

bool LoginUser(const std::string& user_name, const std::string& password) {
  const std::string statement = "SELECT uid,level FROM users WHERE user=" + Quote(common::Utf8ToSystem(user_name)) +
                                " AND pass=" + Quote(common::Utf8ToSystem(password)) + ";";
  Query& query = RunQuery(statement);
  if (query.RecordCount() != 1) return false;
  StoredUserId() = query.FieldText("uid");
  return true;
}

const std::string& CurrentUserId() { return StoredUserId(); }

bool OpenAndLogIn(const std::string& user_name, const std::string& password) {
  OpenChapterDatabase();
  if (LoginUser(user_name, password)) return true;
  common::WriteLine("The user or password is incorrect.");
  return false;
}

}  // namespace db
