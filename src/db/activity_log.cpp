#include "db/activity_log.h"

#include "common/text.h"
#include "db/database_context.h"
#include "db/login.h"
#include "platform/platform.h"

namespace db {

void LogMovieExport(const std::string& movie_id, std::string_view form) {
  const std::string log_text = "fid=" + movie_id + ":down>CLI:" + std::string(form);
  const std::string date = platform::LocalDate();
  // The locale's time format may hold letters of its code page (a Greek or Japanese one).
  const std::string time = common::SystemToUtf8(platform::LocalLongTime());
  RunStatementAndCommit("INSERT INTO logs (l_uid,datum,uhr,log) VALUES (" + Quote(CurrentUserId()) + "," + Quote(date) +
                        "," + Quote(time) + "," + Quote(log_text) + ");");
}

}  // namespace db
