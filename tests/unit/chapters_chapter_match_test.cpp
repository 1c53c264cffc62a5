/*
 * Tests CompareChapterStarts, which pairs disc chapter starts one to one with stored starts lying
 * within 0.5 s of them. It also tests how ChapterAgreement results are ranked and when they agree.
 * In every case, compared is the longer list's length: four disc starts against five stored give
 * 5, against three give 4. largest_gap counts only paired starts, so an unpaired start 0.6 s away
 * leaves it at 0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "chapters/chapter_match.h"

namespace chapters {
namespace {

// Lifts plain doubles into optionals through the vector range constructor.
std::vector<std::optional<double>> Stored(const std::vector<double>& starts) {
  return std::vector<std::optional<double>>(starts.begin(), starts.end());
}

TEST(CompareChapterStarts, PairsWithinTheToleranceOneToOne) {
  const std::vector<double> disc = {0.0, 300.0, 600.0, 900.0};
  struct Case {
    const char* what;
    std::vector<std::optional<double>> stored;
    std::size_t agreeing;
    std::size_t compared;
    double largest_gap;
  } cases[] = {
      {"the same", Stored({0.0, 300.0, 600.0, 900.0}), 4, 4, 0.0},
      {"frame rounding", Stored({0.0, 300.042, 599.96, 900.0}), 4, 4, 0.042},
      {"at the tolerance", Stored({0.0, 300.5, 600.0, 900.0}), 4, 4, 0.5},
      {"past it", Stored({0.0, 300.6, 600.0, 900.0}), 3, 4, 0.0},
      {"all 20 s later", Stored({20.0, 320.0, 620.0, 920.0}), 0, 4, 0.0},
      {"one fewer", Stored({0.0, 300.0, 600.0}), 3, 4, 0.0},
      {"one more in between", Stored({0.0, 150.0, 300.0, 600.0, 900.0}), 4, 5, 0.0},
      {"a first chapter later than 0", Stored({12.0, 300.0, 600.0, 900.0}), 3, 4, 0.0},
      {"a start that is no timecode", {0.0, std::nullopt, 600.0, 900.0}, 3, 4, 0.0},
      {"nothing stored", {}, 0, 4, 0.0},
      // Two stored starts near one disc start: only one of them pairs.
      {"two near one", Stored({0.0, 299.9, 300.1, 600.0, 900.0}), 4, 5, 0.1},
  };
  // Each case is checked on its own: agreeing pairs, compared count and largest gap, with a 1e-9
  // margin for floating-point differences.
  for (const Case& c : cases) {
    const ChapterAgreement agreement = CompareChapterStarts(disc, c.stored);
    EXPECT_EQ(agreement.agreeing, c.agreeing) << c.what;
    EXPECT_EQ(agreement.compared, c.compared) << c.what;
    EXPECT_NEAR(agreement.largest_gap, c.largest_gap, 1e-9) << c.what;
  }
}

// RanksBefore orders by more agreeing pairs first, then fewer compared starts, then smaller gap.
// That is why rounded beats extra despite its larger gap, and extra beats one_fewer despite its
// leftovers. Equal results rank neither way.
TEST(CompareChapterStarts, RankingAndWhatIsWorthNaming) {
  const ChapterAgreement whole{24, 24, 0.004};
  const ChapterAgreement rounded{24, 24, 0.04};
  const ChapterAgreement one_fewer{23, 24, 0.0};
  const ChapterAgreement extra{24, 30, 0.0};
  EXPECT_TRUE(RanksBefore(whole, rounded));
  EXPECT_TRUE(RanksBefore(rounded, one_fewer));
  EXPECT_TRUE(RanksBefore(rounded, extra));  // the same pairs, chapters left over
  EXPECT_TRUE(RanksBefore(extra, one_fewer));
  EXPECT_FALSE(RanksBefore(whole, whole));

  // Agrees needs at least half of the compared starts: {2,4} passes at exactly half and {2,5}
  // falls short. {1,1} fails although everything agrees.
  EXPECT_TRUE(whole.Agrees());
  EXPECT_TRUE((ChapterAgreement{2, 4, 0.0}.Agrees()));
  EXPECT_FALSE((ChapterAgreement{2, 5, 0.0}.Agrees()));  // less than half
  EXPECT_FALSE((ChapterAgreement{1, 1, 0.0}.Agrees()));  // one start proves nothing
}

}  // namespace
}  // namespace chapters
