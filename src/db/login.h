// The login of a run (the user looked up in `users` by name and password) and the
// activity log of its exports (one row in `logs` per file written).
#pragma once

#include <string>
#include <string_view>

#include "common/console.h"
#include "db/database_context.h"

namespace db {

// Looks the user up in `users` by name and password (UTF-8, sent in the system code
// page). True when exactly one row matches; its uid becomes the context's UserId. False
// for no row or several; nothing changes then and nothing is printed. Needs an open
// context; database errors are raised.
bool LoginUser(DatabaseContext& database, const std::string& user_name, const std::string& password);

// Opens the context and logs the user in (LoginUser); when no single user matches, hands
// "The user or password is incorrect." to `out` and returns false. Database errors are raised.
bool OpenAndLogIn(DatabaseContext& database, const std::string& user_name, const std::string& password,
                  const common::LineOut& out);

// Inserts one row into `logs` (the logged-in user's uid, the local date "yyyy-mm-dd", the
// local long time, the text "fid=<movie number>:down>CLI:<form>") and commits it. The form
// is "ogg", "xml", "names", "DVD>ogg", "BD>xml" and the like. Database errors are raised.
void LogMovieExport(DatabaseContext& database, const std::string& movie_id, std::string_view form);

}  // namespace db
