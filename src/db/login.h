// The login of a run: the user looked up in `users` by name and password.
#pragma once

#include <string>

namespace db {

// Looks the user up in `users` by name and password (UTF-8, sent in the system code
// page). True when exactly one row matches; its uid becomes CurrentUserId. False for no
// row or several; nothing changes then and nothing is printed. Needs an open context;
// database errors are raised.
bool LoginUser(const std::string& user_name, const std::string& password);

// The uid of the logged-in user as text; empty before a successful login.
const std::string& CurrentUserId();

// Opens the context and logs the user in (LoginUser); when no single user matches, prints
// "The user or password is incorrect." and returns false. Database errors are raised.
bool OpenAndLogIn(const std::string& user_name, const std::string& password);

}  // namespace db
