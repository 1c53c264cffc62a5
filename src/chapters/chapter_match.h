// How well a disc's chapter starts agree with a stored edition's: chapters are paired one
// to one, in order, when their starts lie within a tolerance of each other. The tolerance
// covers what differs between honest sources of the same chapter: frame rounding (up to
// 1/24 s), millisecond DVD times, a mark placed at the next group of pictures (about
// 0.5 s on Blu-ray and DVD). A chapter without a partner (a differing first chapter, one
// more or one fewer) leaves the rest paired.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace chapters {

// Two starts (seconds) agree when they differ by at most this much.
inline constexpr double kMatchTolerance = 0.5;

struct ChapterAgreement {
  std::size_t agreeing = 0;  // pairs within the tolerance
  std::size_t compared = 0;  // the larger of the two chapter counts
  double largest_gap = 0.0;  // the largest difference of a pair (seconds)

  // Worth naming: at least two pairs, and at least half of the larger list.
  bool Agrees() const { return agreeing >= 2 && 2 * agreeing >= compared; }
};

// Pairs the disc's starts with the stored ones (in any order; an empty entry stands for a
// stored start that is no timecode, which pairs with nothing): the most pairs, each
// within kMatchTolerance, and the largest gap among them.
ChapterAgreement CompareChapterStarts(const std::vector<double>& disc_starts,
                                      const std::vector<std::optional<double>>& stored_starts);

// True when `a` ranks before `b`: more chapters agreeing, then fewer chapters compared
// (no chapters left over), then the smaller largest gap.
bool RanksBefore(const ChapterAgreement& a, const ChapterAgreement& b);

}  // namespace chapters
