/*
 * Runs one database-mode request. CheckValue rejects a bad title, range or movie number before
 * anything connects. RunDatabaseMode then opens the context and logs in, and hands the value to a
 * movie listing or to RunMovieWork, which picks the movie information or one export from the
 * option's prefix. Failures inside the work are printed with "error: " in front.
 */
#include "db/database_mode.h"

#include "common/console.h"
#include "common/integer.h"
#include "common/text.h"
#include "db/database_exports.h"
#include "db/login.h"
#include "db/movie_id.h"
#include "db/movie_listings.h"

namespace db {

namespace {

using common::StartsWith;
using common::WriteLine;

// ToIntegerOr's fallback of 0 makes text it cannot read fail, along with "0" and negatives.
bool IsPositiveInteger(const std::string& text) { return common::ToIntegerOr(text, 0) > 0; }

// The value check that comes before any database work.
bool CheckValue(const std::string& value, DatabaseWork work) {
  // size() counts UTF-8 bytes, so a single "é" (two bytes) passes.
  if (work == DatabaseWork::kTitle && value.size() < 2) {
    WriteLine("The title must include at least 2 characters.");
    return false;
  }
  if (work == DatabaseWork::kRange && !IsPositiveInteger(value)) {
    WriteLine("The range must be an integer and greater than 0.");
    return false;
  }
  if (work == DatabaseWork::kMovie) return CheckMovieId(value);
  return true;
}

// With no option the movie is shown; an option matching no prefix does nothing.
void RunMovieWork(const std::string& movie_id, const std::string& export_option) {
  if (export_option.empty()) {
    ShowMovieInfo(movie_id);
  } else if (StartsWith(export_option, "--xml=")) {
    ExportMovieXml(movie_id, export_option.substr(6));
  } else if (StartsWith(export_option, "--ogg=")) {
    ExportMovieOgg(movie_id, export_option.substr(6));
  } else if (StartsWith(export_option, "--name")) {
    // "--names=list.txt" gives "list.txt"; a bare "--name" or "--names" gives an empty name.
    ExportMovieNames(movie_id, export_option.size() > 8 ? export_option.substr(8) : std::string());
  }
}

}  // namespace

void RunDatabaseMode(const std::string& user, const std::string& password, const std::string& value, DatabaseWork work,
                     const std::string& export_option) {
  if (!CheckValue(value, work)) return;
  common::RunPrintingFailure("error: ", [&] {
    // A refused login returns with nothing listed or exported, after OpenAndLogIn has printed its
    // message.
    if (!OpenAndLogIn(user, password)) return;
    switch (work) {
      case DatabaseWork::kTitle:
        ListMoviesByTitle(value);
        break;
      case DatabaseWork::kRange:
        ListMoviesByRange(value);
        break;
      case DatabaseWork::kMovie:
        RunMovieWork(value, export_option);
        break;
    }
  });
}

}  // namespace db
