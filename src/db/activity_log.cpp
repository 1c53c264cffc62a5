#include "db/activity_log.h"

#include "db/database_context.h"
#include "db/login.h"
#include "platform/platform.h"

namespace db {

void LogMovieExport(const std::string& movie_id, std::string_view form) {
  const std::string log_text = "fid=" + movie_id + ":down>CLI:" + std::string(form);
  const std::string date = platform::LocalDate();
  const std::string time = platform::LocalLongTime();
  // After a commit whose answer was lost, the definer function of sql/grants.sql tells
  // whether the row is there (the account may not read `logs` itself).
  const auto committed = [&](unsigned long long row_id) {
    return "SELECT tessella_log_written(" + std::to_string(row_id) + "," + Quote(CurrentUserId()) + "," +
           Quote(log_text) + ") AS written;";
  };
  RunStatementAndCommit("INSERT INTO logs (l_uid,datum,uhr,log) VALUES (" + Quote(CurrentUserId()) + "," + Quote(date) +
                            "," + Quote(time) + "," + Quote(log_text) + ");",
                        committed);
}

}  // namespace db
