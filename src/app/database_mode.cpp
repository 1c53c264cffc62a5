/*
 * Carries out database mode once the application has picked the work. RunDatabaseWork first checks
 * the value without touching the database. Then, inside one failure-printing wrapper, it opens the
 * connection, logs in, and runs a title listing, a range listing or the movie request.
 * ParseMovieRequest turns parameter 4 into a MovieRequest, whose kind selects the branch of
 * RunMovieRequest. Only the XML export draws on the shared chapter-UID sequence.
 */
#include "app/database_mode.h"

#include "app/options.h"
#include "common/console.h"
#include "common/integer.h"
#include "common/text.h"
#include "db/login.h"
#include "db/movie_listings.h"
#include "exports/chapter_exports.h"

namespace app {

namespace {

using common::StartsWith;
using common::WriteLine;

constexpr std::string_view kOggOption = "--ogg=";
constexpr std::string_view kXmlOption = "--xml=";
constexpr std::string_view kNamesOption = "--names=";

// Text that does not read as an integer falls back to 0 and fails, as do 0 and negative numbers.
bool IsPositiveInteger(const std::string& text) { return common::ToIntegerOr(text, 0) > 0; }

// The value check that comes before any database work.
bool CheckValue(const std::string& value, DatabaseWork work) {
  // Each failing check prints a fixed failure line and a cause, then returns false, so
  // RunDatabaseWork never connects.
  if (work == DatabaseWork::kTitle && value.size() < 2) {
    common::WriteFailureLine("The title must include at least 2 characters.");
    common::WriteCause("the title search needs at least 2 characters after --title=");
    return false;
  }
  if (work == DatabaseWork::kRange && !IsPositiveInteger(value)) {
    common::WriteFailureLine("The range must be an integer and greater than 0.");
    common::WriteCause("--range= takes the first movie number, a whole number from 1 up (--range=100)");
    return false;
  }
  // A movie number goes through CheckMovieId, the same check the named disc exports use.
  if (work == DatabaseWork::kMovie) return CheckMovieId(value);
  return true;
}

void RunMovieRequest(db::DatabaseContext& database, chapters::ChapterUidSequence& uids, const std::string& movie_id,
                     const MovieRequest& request) {
  switch (request.kind) {
    case MovieRequest::Kind::kInformation:
      if (!db::ShowMovieInfo(database, movie_id, WriteLine)) common::WriteCause(exports::MovieNotFoundCause(movie_id));
      break;
    case MovieRequest::Kind::kOgg:
      exports::ExportMovieOgg(database, movie_id, request.output_name);
      break;
    case MovieRequest::Kind::kXml:
      exports::ExportMovieXml(database, uids, movie_id, request.output_name);
      break;
    case MovieRequest::Kind::kNames:
      exports::ExportMovieNames(database, movie_id, request.output_name);
      break;
    // The caller fills in the cause; an empty one leaves this request silent.
    case MovieRequest::Kind::kNothing:
      if (!request.nothing_cause.empty()) common::WriteCause(request.nothing_cause);
      break;
  }
}

}  // namespace

MovieRequest ParseMovieRequest(const std::string& parameter) {
  using Kind = MovieRequest::Kind;
  if (parameter.empty()) return {Kind::kInformation, {}, {}};
  if (StartsWith(parameter, kXmlOption)) return {Kind::kXml, parameter.substr(kXmlOption.size()), {}};
  if (StartsWith(parameter, kOggOption)) return {Kind::kOgg, parameter.substr(kOggOption.size()), {}};
  // Any parameter starting with "--name" is the names request, and its output name is whatever
  // follows the eighth character. So "--names=out.txt" gives "out.txt", while "--names" and
  // "--name=x" give an empty name.
  if (StartsWith(parameter, "--name")) {
    const bool named = parameter.size() > kNamesOption.size();
    return {Kind::kNames, named ? parameter.substr(kNamesOption.size()) : std::string(), {}};
  }
  // Any other text, such as "--csv=x", yields kNothing with no cause; the caller adds one.
  return {Kind::kNothing, {}, {}};
}

void RunDatabaseWork(db::DatabaseContext& database, chapters::ChapterUidSequence& uids, const std::string& user,
                     const std::string& password, const std::string& value, DatabaseWork work,
                     const MovieRequest& request) {
  // The value check comes first, so a bad title or range fails before any connection or login.
  if (!CheckValue(value, work)) return;
  common::RunPrintingFailure("error: ", [&] {
    // When login fails, its failure lines have already been printed and no work runs.
    if (!db::OpenAndLogIn(database, user, password, common::WriteFailureLine)) return;
    switch (work) {
      case DatabaseWork::kTitle:
        db::ListMoviesByTitle(database, value, WriteLine);
        break;
      case DatabaseWork::kRange:
        db::ListMoviesByRange(database, value, WriteLine);
        break;
      case DatabaseWork::kMovie:
        RunMovieRequest(database, uids, value, request);
        break;
    }
  });
}

}  // namespace app
