/*
 * Reads from the database what the disc exports with names need: the visible chapter names of a
 * movie's first edition, and a three-letter language code for the movie.
 */
#include "db/chapter_names.h"

#include <array>
#include <utility>

#include "db/movie_rows.h"

namespace db {

std::vector<std::string> GetChapterNames(DatabaseContext& database, const std::string& movie_id) {
  std::vector<std::string> names;
  for (const ChapterRow& row : ReadChapterRows(database, ChapterColumns::kNames, movie_id)) {
    // The rows arrive ordered by version, so the first row of edition 2 ends edition 1, and no
    // later row is read.
    if (row.edition.Integer() == 2) break;
    // Hidden chapters leave no gap, so entry k is the k-th visible chapter of edition 1.
    if (row.hidden.Integer() == 0) names.push_back(row.name.Text());
  }
  return names;
}

std::string GetMovieLanguage(DatabaseContext& database, const std::string& movie_id) {
  const Query query = database.RunQuery("SELECT sprache FROM filme WHERE fid=" + database.Quote(movie_id) + ";");
  return LanguageToCode(query.FieldText("sprache"));
}

std::string LanguageToCode(std::string_view language) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kCodes{{
      {"Spanish", "spa"},
      {"Italian", "ita"},
      {"German", "ger"},
      {"French", "fre"},
      {"English", "eng"},
  }};
  for (const auto& [name, code] : kCodes) {
    // The match is exact and case-sensitive, so "german" or "German " gives "und".
    if (language == name) return std::string(code);
  }
  return "und";
}

}  // namespace db
