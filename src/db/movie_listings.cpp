/*
 * Formats movie data from the row readers into console lines handed to a caller-supplied output.
 * The information display reads one movie's row and then its chapter rows. Those rows arrive
 * ordered by edition and chapter number, so edition headings come from watching the edition
 * change. The two listings share one heading and one line format. The range listing computes its
 * upper bound, and the title listing turns the typed beginning into a LIKE pattern.
 */
#include "db/movie_listings.h"

#include "common/integer.h"
#include "common/text.h"
#include "db/chapter_names.h"
#include "db/movie_rows.h"

namespace db {

namespace {

using common::LineOut;
using common::ToConsoleCodePage;

constexpr const char* kListingHeading = "mid: title/episode playtime type chapters";
// BETWEEN includes both bounds, so start 10 lists movies 10 through 210.
constexpr std::int64_t kRangeWidth = 200;

// fid: title[ / episode] time type chapters
void WriteMovieLines(const std::vector<MovieSummary>& movies, const LineOut& out) {
  for (const MovieSummary& movie : movies) {
    std::string line = movie.id.Text() + ": " + movie.title.Text();
    const std::string& episode = movie.episode.Text();
    if (!episode.empty()) line += " / " + episode;
    // A type code outside 1 to 5 names as empty text, leaving two blanks between playtime and
    // chapters.
    line += " " + movie.playtime.Text() + " " + MovieTypeName(movie.type.Integer()) + " " + movie.chapters.Text();
    out(line);
  }
}

// In a LIKE pattern the backslash is the escape character; doubled, it matches itself.
std::string LiteralBackslashes(const std::string& pattern) {
  std::string result;
  for (char c : pattern) {
    // The text a\b becomes a\\b, and with the appended % the pattern a\\b% matches titles that
    // begin with a\b.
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

bool ShowMovieInfo(DatabaseContext& database, const std::string& movie_id, const LineOut& out) {
  // With no row, every value prints as empty text; whether a row was found is only returned after
  // all lines are written.
  const Movie movie = ReadMovie(database, movie_id);
  out("movie information:");
  out("title   : " + ToConsoleCodePage(movie.title.Text()));
  out("episode : " + ToConsoleCodePage(movie.episode.Text()));
  out("note    : " + ToConsoleCodePage(movie.note.Text()));
  out("type    : " + MovieTypeName(movie.type.Integer()));
  out("language: " + movie.language.Text());
  out("rank    : " + movie.rank.Text());
  out("playtime: " + movie.playtime.Text());
  out("editions: " + movie.editions.Text());
  out("chapters: " + movie.chapters.Text());
  const std::int32_t editions = movie.editions.Integer();

  // Edition headings only for a movie of several editions.
  EditionCounter edition_headings;
  for (const ChapterRow& row : ReadChapterRows(database, ChapterColumns::kAll, movie_id)) {
    if (editions > 1 && edition_headings.Begins(row.edition.Integer())) {
      out("");
      out("edition " + row.edition.Text());
    }
    const std::string& end = row.end.Text();
    std::string times = row.start.Text();
    // Without a stored end time only the start is shown, as {00:01:00} rather than {00:01:00 -
    // 00:05:00}.
    if (!end.empty()) times += " - " + end;
    std::string line = row.number.Text() + ". " + ToConsoleCodePage(row.name.Text()) + " {" + times + "}";
    if (row.hidden.Integer() != 0) line += " hidden";
    out(line);
  }
  return movie.found;
}

void ListMoviesByRange(DatabaseContext& database, const std::string& range_start, const LineOut& out) {
  // Wide enough that a start near the largest integer does not wrap.
  const std::int64_t end = std::int64_t{common::ToIntegerOr(range_start, 0)} + kRangeWidth;
  out(kListingHeading);
  out("");
  // The typed start goes into the query as typed; only the end is computed, so a start that does
  // not convert, such as abc, gives the end 200.
  WriteMovieLines(ReadMoviesByRange(database, range_start, std::to_string(end)), out);
}

void ListMoviesByTitle(DatabaseContext& database, const std::string& title_beginning, const LineOut& out) {
  out(kListingHeading);
  out("");
  WriteMovieLines(ReadMoviesByTitle(database, LiteralBackslashes(title_beginning) + "%"), out);
}

}  // namespace db
