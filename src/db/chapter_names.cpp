#include "db/chapter_names.h"

#include <array>
#include <utility>

namespace db {

Query& QueryChapterRows(const std::string& columns, const std::string& movie_id) {
  return RunQuery("SELECT " + columns + " FROM kapitel WHERE k_fid=" + Quote(movie_id) + " ORDER BY version,kapnr;");
}

std::vector<std::string> GetChapterNames(const std::string& movie_id) {
  std::vector<std::string> names;
  for (const Query::Record row : QueryChapterRows("kapname,version,hidden", movie_id)) {
    if (row.FieldInteger("version") == 2) break;
    if (row.FieldInteger("hidden") == 0) names.push_back(row.FieldText("kapname"));
  }
  return names;
}

std::string GetMovieLanguage(const std::string& movie_id) {
  const Query& query = RunQuery("SELECT sprache FROM filme WHERE fid=" + Quote(movie_id) + ";");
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
    if (language == name) return std::string(code);
  }
  return "und";
}

}  // namespace db
