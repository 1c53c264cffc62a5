// Every export of the program, on one path: a chapter list from a disc or a movie's rows
// from the chapter database (with the movie's names and language for the named disc
// exports), the whole file's content built in memory, the file written, then for a
// database export one row in the activity log. Each export catches its own errors and
// prints the message as one line; the steps after a failure are not done, so no log row
// is written for a file that was not. The database exports run on the run's database
// context, `database`; a Matroska export draws its UIDs from the run's sequence, `uids`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "chapters/chapter_time_list.h"
#include "chapters/chapter_uid.h"
#include "db/database_context.h"
#include "exports/output_file.h"

namespace exports {

// Reads the disc's chapter list, builds the whole file and only then writes it, without
// names. Nothing is printed on success.
void ExportDiscChapters(chapters::ChapterUidSequence& uids, ChapterFileFormat format,
                        const std::function<chapters::ChapterTimeList()>& read_list, const std::string& output_name);

// The login a named export runs under and the movie whose names it takes: the values of
// "--user=" and "--pass=" in UTF-8, and "--mid=" as typed (already checked).
struct Credentials {
  std::string user;
  std::string password;
  std::string movie_id;
};

// Connects and logs in (printing their messages on failure), then writes the disc's
// chapter list with the movie's names: OGG takes the names before it reads the list, XML
// reads the list and then takes the names and the language. After the file, one log row
// "fid=<movie>:down>CLI:<disc>>ogg" or "...>xml" (disc "BD" or "DVD"). A movie without a
// row in `filme` gives "The movie is not in the chapter database." and no file; names
// that do not fit the disc's chapters are named on standard error.
void ExportDiscChaptersNamed(db::DatabaseContext& database, chapters::ChapterUidSequence& uids,
                             ChapterFileFormat format, const std::function<chapters::ChapterTimeList()>& read_list,
                             const std::string& output_name, const Credentials& credentials, std::string_view disc);

// The cause line of a movie number that has no row in `filme`.
std::string MovieNotFoundCause(const std::string& movie_id);

// The exports straight from the chapter database; each needs an open context and a
// logged-in user and logs "fid=<movie number>:down>CLI:<form>" after its file.
// OGG chapter text of the first edition: <output>.txt or "chapter file OGG mid=<movie>.txt"; form "ogg".
void ExportMovieOgg(db::DatabaseContext& database, const std::string& movie_id, const std::string& output_name);
// Matroska XML of every edition: <output>.xml or "chapter file matroska mid=<movie>.xml"; form "xml".
void ExportMovieXml(db::DatabaseContext& database, chapters::ChapterUidSequence& uids, const std::string& movie_id,
                    const std::string& output_name);
// The names list: <output>.txt or "chapter names mid=<movie>.txt"; form "names".
void ExportMovieNames(db::DatabaseContext& database, const std::string& movie_id, const std::string& output_name);

}  // namespace exports
