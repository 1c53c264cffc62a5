/*
 * Selects the given columns of a movie's chapter rows, sorted by version and then kapnr.
 */
#include "db/chapter_rows.h"

namespace db {

Query& QueryChapterRows(const std::string& columns, const std::string& movie_id) {
  return RunQuery("SELECT " + columns + " FROM kapitel WHERE k_fid=" + Quote(movie_id) + " ORDER BY version,kapnr;");
}

}  // namespace db
