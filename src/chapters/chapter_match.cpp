#include "chapters/chapter_match.h"

#include <algorithm>
#include <cmath>

namespace chapters {

ChapterAgreement CompareChapterStarts(const std::vector<double>& disc_starts,
                                      const std::vector<std::optional<double>>& stored_starts) {
  ChapterAgreement agreement;
  agreement.compared = std::max(disc_starts.size(), stored_starts.size());
  // An ordered edition may store its chapters out of time order; pairs are found in time
  // order. A start that is no timecode pairs with nothing.
  std::vector<double> stored;
  for (const std::optional<double>& start : stored_starts) {
    if (start) stored.push_back(*start);
  }
  std::sort(stored.begin(), stored.end());
  std::vector<double> disc = disc_starts;
  std::sort(disc.begin(), disc.end());
  // A walk in order over both lists: a pair when the starts agree, else the earlier of
  // the two is left without a partner. Both lists ascend, so an early start that agrees
  // with nothing cannot agree with anything later either.
  std::size_t d = 0;
  std::size_t s = 0;
  while (d < disc.size() && s < stored.size()) {
    const double gap = disc[d] - stored[s];
    if (std::fabs(gap) <= kMatchTolerance) {
      ++agreement.agreeing;
      agreement.largest_gap = std::max(agreement.largest_gap, std::fabs(gap));
      ++d;
      ++s;
    } else if (gap < 0) {
      ++d;
    } else {
      ++s;
    }
  }
  return agreement;
}

bool RanksBefore(const ChapterAgreement& a, const ChapterAgreement& b) {
  if (a.agreeing != b.agreeing) return a.agreeing > b.agreeing;
  if (a.compared != b.compared) return a.compared < b.compared;
  return a.largest_gap < b.largest_gap;
}

}  // namespace chapters
