// Database mode: checks the value that selects the work, connects, logs in and runs one
// movie listing, the movie information or one database export.
#pragma once

#include <string>

namespace db {

// The work that the value selects: the movie number, the range start or the title
// beginning (UTF-8).
enum class DatabaseWork { kMovie, kRange, kTitle };

// export_option: the fourth command-line parameter ("--ogg=...", "--xml=...", "--names=...").
void RunDatabaseMode(const std::string& user, const std::string& password, const std::string& value, DatabaseWork work,
                     const std::string& export_option);

}  // namespace db
