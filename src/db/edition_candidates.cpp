#include "db/edition_candidates.h"

#include <algorithm>
#include <map>
#include <utility>

#include "chapters/timecode.h"
#include "db/movie_rows.h"

namespace db {

namespace {

// Starts looked up for one chapter list at most: spread over the list, so that a
// differing chapter or two changes little.
constexpr std::size_t kMostLookedUp = 32;
// Starts this early are on every edition and find nothing of the disc's own.
constexpr double kEarliestLookedUp = 1.0;

// A stored start in seconds; nullopt for text that is no timecode.
std::optional<double> StoredSeconds(const std::string& stored) {
  const std::optional<std::string> time = chapters::StoredMillisecondTimecode(stored);
  if (!time) return std::nullopt;
  return chapters::TimecodeToSeconds(*time);
}

// The starts to look up: every one after the first second, or kMostLookedUp of them
// spread evenly.
std::vector<double> LookedUpStarts(const std::vector<double>& starts) {
  std::vector<double> late;
  for (const double start : starts) {
    if (start > kEarliestLookedUp) late.push_back(start);
  }
  if (late.size() <= kMostLookedUp) return late;
  std::vector<double> spread;
  for (std::size_t k = 0; k < kMostLookedUp; ++k) spread.push_back(late[k * late.size() / kMostLookedUp]);
  return spread;
}

// The stored starts of the given editions, by movie and edition, and the movies' titles.
std::vector<StoredEdition> ReadEditions(DatabaseContext& database,
                                        const std::vector<std::pair<std::string, std::string>>& keys) {
  std::vector<StoredEdition> editions;
  if (keys.empty()) return editions;
  std::string which;
  std::string movies;
  for (const auto& [movie_id, edition] : keys) {
    which += (which.empty() ? "" : " OR ") + std::string("(k_fid=") + database.Quote(movie_id) +
             " AND version=" + database.Quote(edition) + ")";
    movies += (movies.empty() ? "" : ",") + database.Quote(movie_id);
  }
  std::map<std::pair<std::string, std::string>, std::vector<std::optional<double>>> starts;
  const Query chapters_query =
      database.RunQuery("SELECT k_fid,version,stime FROM kapitel WHERE " + which + " ORDER BY k_fid,version,kapnr;");
  for (const Query::Record row : chapters_query) {
    starts[{row.FieldText("k_fid"), row.FieldText("version")}].push_back(StoredSeconds(row.FieldText("stime")));
  }
  std::map<std::string, std::string> titles;
  const Query titles_query = database.RunQuery("SELECT fid,title FROM filme WHERE fid IN (" + movies + ");");
  for (const Query::Record row : titles_query) titles[row.FieldText("fid")] = row.FieldText("title");
  for (const auto& key : keys) {
    editions.push_back({key.first, key.second, titles[key.first], std::move(starts[key])});
  }
  return editions;
}

}  // namespace

EditionCandidates FindEditionCandidates(DatabaseContext& database, const std::vector<double>& disc_starts,
                                        double tolerance) {
  EditionCandidates found;
  const std::vector<double> looked_up = LookedUpStarts(disc_starts);
  if (looked_up.empty()) return found;
  // Stored starts are text with any number of fraction digits, so a range of text holds
  // every time in the range of seconds; a millisecond more below takes "00:04:00" for
  // 240 s as well as "00:04:00.000".
  constexpr double kTextMargin = 0.001;
  std::string ranges;
  for (const double start : looked_up) {
    ranges += (ranges.empty() ? "" : " OR ") + std::string("stime BETWEEN ") +
              database.Quote(chapters::SecondsToTimecode(start - tolerance - kTextMargin)) + " AND " +
              database.Quote(chapters::SecondsToTimecode(start + tolerance));
  }
  // An edition that agrees pairs at least half of the disc's chapters, so it has a chapter
  // near at least about half of the starts looked up (less the disc's first, which is not
  // looked up): editions with fewer cannot agree and are not read.
  const std::size_t needed = std::max<std::size_t>(1, (looked_up.size() + 1) / 2 - 1);
  const Query query =
      database.RunQuery("SELECT k_fid,version,COUNT(*) AS near FROM kapitel WHERE " + ranges +
                        " GROUP BY k_fid,version HAVING near>=" + std::to_string(needed) +
                        " ORDER BY near DESC,k_fid,version LIMIT " + std::to_string(kMostCandidates + 1) + ";");
  std::vector<std::pair<std::string, std::string>> keys;
  for (const Query::Record row : query) {
    if (keys.size() == kMostCandidates) {
      found.cut = true;
      break;
    }
    keys.emplace_back(row.FieldText("k_fid"), row.FieldText("version"));
  }
  found.editions = ReadEditions(database, keys);
  return found;
}

std::vector<StoredEdition> ReadMovieEditions(DatabaseContext& database, const std::string& movie_id) {
  std::vector<std::pair<std::string, std::string>> keys;
  const Query query = database.RunQuery("SELECT DISTINCT version FROM kapitel WHERE k_fid=" + database.Quote(movie_id) +
                                        " ORDER BY version;");
  for (const Query::Record row : query) keys.emplace_back(movie_id, row.FieldText("version"));
  return ReadEditions(database, keys);
}

}  // namespace db
