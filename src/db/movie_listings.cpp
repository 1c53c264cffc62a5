#include "db/movie_listings.h"

#include "common/console.h"
#include "common/integer.h"
#include "common/text.h"
#include "db/chapter_names.h"
#include "db/database_context.h"

namespace db {

namespace {

using common::ToConsoleCodePage;
using common::WriteLine;

constexpr const char* kListingHeading = "mid: title/episode playtime type chapters";
constexpr std::int64_t kRangeWidth = 200;

// fid: title[ / episode] time type chapters
void WriteMovieLines(const Query& query) {
  for (const Query::Record row : query) {
    std::string line = row.FieldText("fid") + ": " + row.FieldText("title");
    const std::string episode = row.FieldText("folge");
    if (!episode.empty()) line += " / " + episode;
    line += " " + row.FieldText("time") + " " + MovieTypeName(row.FieldInteger("typ")) + " " + row.FieldText("kaps");
    WriteLine(line);
  }
}

// In a LIKE pattern the backslash is the escape character; doubled, it matches itself.
std::string LiteralBackslashes(const std::string& pattern) {
  std::string result;
  for (char c : pattern) {
    if (c == '\\') result += '\\';
    result += c;
  }
  return result;
}

}  // namespace

std::string MovieTypeName(std::int32_t code) {
  switch (code) {
    case 1:
      return "Blu-Ray";
    case 2:
      return "DVD";
    case 3:
      return "HD-DVD";
    case 4:
      return "self created";
    case 5:
      return "unknown";
    default:
      return std::string();
  }
}

void ShowMovieInfo(const std::string& movie_id) {
  const Query& movie = RunQuery("SELECT * FROM filme WHERE fid=" + Quote(movie_id) + ";");
  WriteLine("movie information:");
  WriteLine("title   : " + ToConsoleCodePage(movie.FieldText("title")));
  WriteLine("episode : " + ToConsoleCodePage(movie.FieldText("folge")));
  WriteLine("note    : " + ToConsoleCodePage(movie.FieldText("notiz")));
  WriteLine("type    : " + MovieTypeName(movie.FieldInteger("typ")));
  WriteLine("language: " + movie.FieldText("sprache"));
  WriteLine("rank    : " + movie.FieldText("rang"));
  WriteLine("playtime: " + movie.FieldText("time"));
  WriteLine("editions: " + movie.FieldText("version"));
  WriteLine("chapters: " + movie.FieldText("kaps"));
  const std::int32_t editions = movie.FieldInteger("version");

  // Edition headings only for a movie of several editions.
  EditionCounter edition_headings;
  for (const Query::Record row : QueryChapterRows("*", movie_id)) {
    if (editions > 1 && edition_headings.Begins(row.FieldInteger("version"))) {
      WriteLine("");
      WriteLine("edition " + row.FieldText("version"));
    }
    const std::string end = row.FieldText("etime");
    std::string times = row.FieldText("stime");
    if (!end.empty()) times += " - " + end;
    std::string line = row.FieldText("kapnr") + ". " + ToConsoleCodePage(row.FieldText("kapname")) + " {" + times + "}";
    if (row.FieldInteger("hidden") != 0) line += " hidden";
    WriteLine(line);
  }
}

void ListMoviesByRange(const std::string& range_start) {
  // Wide enough that a start near the largest integer does not wrap.
  const std::int64_t end = std::int64_t{common::ToIntegerOr(range_start, 0)} + kRangeWidth;
  WriteLine(kListingHeading);
  WriteLine("");
  Query& query = RunQuery("SELECT fid,title,folge,time,kaps,typ FROM filme WHERE fid BETWEEN " + Quote(range_start) +
                          " AND " + Quote(std::to_string(end)) + " ORDER BY fid;");
  WriteMovieLines(query);
}

void ListMoviesByTitle(const std::string& title_beginning) {
  WriteLine(kListingHeading);
  WriteLine("");
  Query& query = RunQuery("SELECT fid,title,folge,time,kaps,typ FROM filme WHERE title LIKE " +
                          Quote(LiteralBackslashes(title_beginning) + "%") + " ORDER BY title LIMIT 0,200;");
  WriteMovieLines(query);
}

}  // namespace db
