/*
 * Builds the SQL statements for the `filme` and `kapitel` tables and turns each result record into
 * structs of Field values. Field::Of keeps either the column's text or the missing column's name,
 * so a missing column fails only when its value is read through Text or Integer. Movie numbers and
 * patterns always pass through the context's Quote before they enter a statement.
 */
#include "db/movie_rows.h"

#include "common/integer.h"

namespace db {

namespace {

// Shared prefix: callers append only the condition and the order.
constexpr const char* kSummaryColumns = "SELECT fid,title,folge,time,kaps,typ FROM filme WHERE ";

std::vector<MovieSummary> ReadSummaries(DatabaseContext& database, const std::string& statement) {
  std::vector<MovieSummary> movies;
  for (const Query::Record row : database.RunQuery(statement)) {
    movies.push_back({Field::Of(row, "fid"), Field::Of(row, "title"), Field::Of(row, "folge"), Field::Of(row, "time"),
                      Field::Of(row, "kaps"), Field::Of(row, "typ")});
  }
  return movies;
}

// For kAll the switch breaks out to "*". The narrower lists leave kapnr, etime and ordered
// unselected, so those fields stay absent and throw when they are read.
const char* ColumnList(ChapterColumns columns) {
  switch (columns) {
    case ChapterColumns::kOggStart:
      return "kapname,stime,version,hidden";
    case ChapterColumns::kNames:
      return "kapname,version,hidden";
    case ChapterColumns::kAll:
      break;
  }
  return "*";
}

}  // namespace

Field Field::Of(const Query::Record& row, std::string_view column) {
  Field field;
  if (row.HasColumn(column)) {
    field.text_ = row.FieldText(column);
  } else {
    field.missing_column_ = column;
  }
  return field;
}

const std::string& Field::Text() const {
  // Absence surfaces only here, so a caller that never reads the column never fails.
  if (!missing_column_.empty()) ThrowFieldNotFound(missing_column_);
  return text_;
}

std::int32_t Field::Integer() const {
  const std::string& text = Text();
  // Empty text reads as 0 instead of failing conversion: "" gives 0, "3" gives 3.
  return text.empty() ? 0 : common::ToIntegerOrThrow(text);
}

Movie ReadMovie(DatabaseContext& database, const std::string& movie_id) {
  const Query query = database.RunQuery("SELECT * FROM filme WHERE fid=" + database.Quote(movie_id) + ";");
  // Record 0 is read even from an empty result; `found` below tells the caller whether the values
  // belong to a real row.
  const Query::Record row(query, 0);
  return {Field::Of(row, "title"),   Field::Of(row, "folge"), Field::Of(row, "notiz"), Field::Of(row, "typ"),
          Field::Of(row, "sprache"), Field::Of(row, "rang"),  Field::Of(row, "time"),  Field::Of(row, "version"),
          Field::Of(row, "kaps"),    query.RecordCount() > 0};
}

bool MovieExists(DatabaseContext& database, const std::string& movie_id) {
  return database.RunQuery("SELECT fid FROM filme WHERE fid=" + database.Quote(movie_id) + ";").RecordCount() > 0;
}

std::vector<ChapterRow> ReadChapterRows(DatabaseContext& database, ChapterColumns columns,
                                        const std::string& movie_id) {
  std::vector<ChapterRow> rows;
  // Ordering by version and then kapnr keeps each edition's chapters together and in sequence,
  // which the edition headings of the info display depend on.
  const Query query = database.RunQuery("SELECT " + std::string(ColumnList(columns)) + " FROM kapitel WHERE k_fid=" +
                                        database.Quote(movie_id) + " ORDER BY version,kapnr;");
  for (const Query::Record row : query) {
    // All seven fields are built whatever the column set, and the ones not selected stay absent.
    rows.push_back({Field::Of(row, "kapnr"), Field::Of(row, "kapname"), Field::Of(row, "stime"),
                    Field::Of(row, "etime"), Field::Of(row, "version"), Field::Of(row, "hidden"),
                    Field::Of(row, "ordered")});
  }
  return rows;
}

std::vector<MovieSummary> ReadMoviesByRange(DatabaseContext& database, const std::string& first,
                                            const std::string& last) {
  return ReadSummaries(database, kSummaryColumns + std::string("fid BETWEEN ") + database.Quote(first) + " AND " +
                                     database.Quote(last) + " ORDER BY fid;");
}

std::vector<MovieSummary> ReadMoviesByTitle(DatabaseContext& database, const std::string& pattern) {
  // LIMIT 0,200 keeps the first 200 matches by title, starting at offset 0.
  return ReadSummaries(database, kSummaryColumns + std::string("title LIKE ") + database.Quote(pattern) +
                                     " ORDER BY title LIMIT 0,200;");
}

}  // namespace db
