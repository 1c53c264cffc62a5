// Which stored movie a disc's chapter list is: the stored editions whose chapter starts
// agree with the disc's (chapters/chapter_match.h), best first, and the line that names
// one. The line's form is read by scripts and front ends, so it stays as it is:
//   00800: fid=1 edition 1 "The Tessellated Journey" 24/24 chapters, largest gap 0.004 s
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "chapters/chapter_match.h"
#include "chapters/chapter_time_list.h"
#include "db/database_context.h"
#include "db/edition_candidates.h"

namespace db {

// The most editions named for one chapter list.
inline constexpr std::size_t kMostMatchesShown = 5;

struct EditionMatch {
  StoredEdition edition;
  chapters::ChapterAgreement agreement;
};

struct MatchResult {
  std::vector<EditionMatch> matches;  // agreeing editions, best first
  bool cut = false;                   // not every candidate was compared (EditionCandidates::cut)
};

// The chapter starts of a disc's list in seconds, the short-chapter notice left out.
std::vector<double> ChapterStarts(const chapters::ChapterTimeList& list);

// The stored editions that agree with the disc's starts, best first (RanksBefore), at
// most `most`. Database errors are raised.
MatchResult MatchEditions(DatabaseContext& database, const std::vector<double>& disc_starts,
                          std::size_t most = kMostMatchesShown);

// Every edition of one movie, agreeing or not, best first; empty when the movie has no
// chapters. Database errors are raised.
std::vector<EditionMatch> RankMovieEditions(DatabaseContext& database, const std::string& movie_id,
                                            const std::vector<double>& disc_starts);

// "fid=1 edition 1 "Title" 24/24 chapters, largest gap 0.004 s" (the title as stored,
// as the movie listings show it).
std::string DescribeMatch(const EditionMatch& match);

}  // namespace db
