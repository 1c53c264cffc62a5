// A movie's rows as the program reads them from the chapter database: its row in `filme`,
// its rows in `kapitel` and the short form of a movie that the listings show. Only this
// module knows the tables' column names; the rest of the program reads named fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database_context.h"

namespace db {

// One value of a row: the text the server delivered (NULL, and every value of a movie
// that has no row, read as empty text), or, when the result has no such column (a
// damaged schema), the failure that reading it reports. The failure waits for the read,
// so that whatever was shown before it stays shown.
class Field {
 public:
  // The value of `column` in the row, or its absence.
  static Field Of(const Query::Record& row, std::string_view column);

  // Fails with "Field not found : "column"" when the result had no such column.
  const std::string& Text() const;
  // The value as an integer; empty text reads as 0. Fails like Text, or with ""text" is
  // an invalid integer".
  std::int32_t Integer() const;

 private:
  std::string text_;
  std::string missing_column_;  // empty when the column was there
};

// A movie's row in `filme`.
struct Movie {
  Field title, episode, note, type, language, rank, playtime, editions, chapters;
  bool found = false;  // the movie has a row
};

// A movie as the movie listings show it.
struct MovieSummary {
  Field id, title, episode, playtime, chapters, type;
};

// One of a movie's rows in `kapitel`: its number within its edition, name, start and end
// time as stored, the edition (`version`), and the flags hidden and ordered.
struct ChapterRow {
  Field number, name, start, end, edition, hidden, ordered;
};

// Where a chapter's start time is stored, as a failure's cause names it.
inline constexpr const char* kChapterStartColumn = "kapitel.stime";
inline constexpr const char* kChapterEndColumn = "kapitel.etime";
inline constexpr const char* kChapterHiddenColumn = "kapitel.hidden";

// Which columns of `kapitel` a reader asks for; the fields of the others read as absent.
enum class ChapterColumns {
  kAll,       // every column
  kOggStart,  // name, start time, edition, hidden
  kNames,     // name, edition, hidden
};

// "SELECT * FROM filme WHERE fid=<movie>;": the movie's row, or empty values when it has
// none. Database errors are raised.
Movie ReadMovie(DatabaseContext& database, const std::string& movie_id);

// "SELECT fid FROM filme WHERE fid=<movie>;": whether the movie has a row. Database
// errors are raised.
bool MovieExists(DatabaseContext& database, const std::string& movie_id);

// "SELECT <columns> FROM kapitel WHERE k_fid=<movie> ORDER BY version,kapnr;": the
// movie's rows in that order. Database errors are raised.
std::vector<ChapterRow> ReadChapterRows(DatabaseContext& database, ChapterColumns columns, const std::string& movie_id);

// The movies numbered from `first` to `last` (as SQL literals: typed text is quoted), by
// number. Database errors are raised.
std::vector<MovieSummary> ReadMoviesByRange(DatabaseContext& database, const std::string& first,
                                            const std::string& last);

// Up to 200 movies whose title matches the LIKE pattern, by title. Database errors are
// raised.
std::vector<MovieSummary> ReadMoviesByTitle(DatabaseContext& database, const std::string& pattern);

}  // namespace db
