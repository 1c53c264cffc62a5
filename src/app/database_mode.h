// Database mode: the work that parameter 3 selects and the request parameter 4 makes of
// a movie, parsed once; then the value check, the connection and login, and one movie
// listing, the movie information or one database export.
#pragma once

#include <string>

#include "chapters/chapter_uid.h"
#include "db/database_context.h"

namespace app {

// The work that the value selects: the movie number, the range start or the title
// beginning (UTF-8).
enum class DatabaseWork { kMovie, kRange, kTitle };

// What parameter 4 asks of a movie: its information (no parameter 4), one of the three
// exports with its output name, or nothing (a parameter 4 of another kind).
struct MovieRequest {
  enum class Kind { kInformation, kOgg, kXml, kNames, kNothing };
  Kind kind = Kind::kInformation;
  std::string output_name;
  // For kNothing: why nothing is done, for standard error.
  std::string nothing_cause;
};

// "" → information; "--ogg=NAME", "--xml=NAME" → that export; "--names=NAME" (any
// parameter beginning "--name", its name from the ninth character) → the names list.
MovieRequest ParseMovieRequest(const std::string& parameter);

// Checks the value, connects the run's database context, logs in and runs the work; a
// movie's work is the request (a Matroska export draws its UIDs from `uids`). Every
// database error is printed as "error: " and its message.
void RunDatabaseWork(db::DatabaseContext& database, chapters::ChapterUidSequence& uids, const std::string& user,
                     const std::string& password, const std::string& value, DatabaseWork work,
                     const MovieRequest& request);

}  // namespace app
