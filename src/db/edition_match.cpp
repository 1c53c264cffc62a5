/*
 * Finds which stored movie editions a disc's chapter starts belong to. MatchEditions fetches
 * candidates through FindEditionCandidates. Ranked compares each candidate with
 * CompareChapterStarts and orders them by RanksBefore, and the leading agreeing ones are kept.
 * RankMovieEditions ranks every edition of one movie without that filter. DescribeMatch turns a
 * match into the fixed-form line.
 */
#include "db/edition_match.h"

#include <algorithm>
#include <cmath>

#include "chapters/timecode.h"
#include "common/text.h"

namespace db {

namespace {

// Every edition compared and ranked, best first.
std::vector<EditionMatch> Ranked(std::vector<StoredEdition> editions, const std::vector<double>& disc_starts) {
  std::vector<EditionMatch> ranked;
  for (StoredEdition& edition : editions) {
    const chapters::ChapterAgreement agreement = chapters::CompareChapterStarts(disc_starts, edition.starts);
    ranked.push_back({std::move(edition), agreement});
  }
  // stable_sort keeps editions that rank equal in the order they were read; for candidates that is
  // most near chapters first, then movie and edition.
  std::stable_sort(ranked.begin(), ranked.end(), [](const EditionMatch& a, const EditionMatch& b) {
    return chapters::RanksBefore(a.agreement, b.agreement);
  });
  return ranked;
}

}  // namespace

std::vector<double> ChapterStarts(const chapters::ChapterTimeList& list) {
  std::vector<double> starts;
  for (const std::string& entry : list) {
    // The short-chapter notice is no time and is not converted.
    if (!chapters::IsNotice(entry)) starts.push_back(chapters::TimecodeToSeconds(entry));
  }
  return starts;
}

MatchResult MatchEditions(DatabaseContext& database, const std::vector<double>& disc_starts, std::size_t most) {
  EditionCandidates candidates = FindEditionCandidates(database, disc_starts, chapters::kMatchTolerance);
  MatchResult result;
  result.cut = candidates.cut;
  for (EditionMatch& match : Ranked(std::move(candidates.editions), disc_starts)) {
    // Stops at the first edition that does not agree, so everything ranked after it is dropped
    // too; it also stops once `most` matches are kept.
    if (!match.agreement.Agrees() || result.matches.size() == most) break;
    result.matches.push_back(std::move(match));
  }
  return result;
}

std::vector<EditionMatch> RankMovieEditions(DatabaseContext& database, const std::string& movie_id,
                                            const std::vector<double>& disc_starts) {
  return Ranked(ReadMovieEditions(database, movie_id), disc_starts);
}

std::string DescribeMatch(const EditionMatch& match) {
  // Milliseconds, written without the locale.
  const long long gap_ms = std::llround(match.agreement.largest_gap * 1000.0);
  const std::string milliseconds = std::to_string(gap_ms % 1000);
  // Pads the millisecond part to three digits, so 4 becomes "004".
  const std::string gap =
      std::to_string(gap_ms / 1000) + "." + std::string(3 - milliseconds.size(), '0') + milliseconds;
  return "fid=" + match.edition.movie_id + " edition " + match.edition.edition + " \"" +
         common::AsOneLine(match.edition.title) + "\" " + std::to_string(match.agreement.agreeing) + "/" +
         std::to_string(match.agreement.compared) + " chapters, largest gap " + gap + " s";
}

}  // namespace db
