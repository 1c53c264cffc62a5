#include <gtest/gtest.h>

#include <random>

#include "chapters/chapter_uid.h"

namespace chapters {
namespace {

TEST(NewChapterUID, FirstThreeOfARun) {
  std::mt19937 generator(0);
  EXPECT_EQ(NewChapterUID(generator), "1067622006781518936");
  EXPECT_EQ(NewChapterUID(generator), "8329396959957945618");
  EXPECT_EQ(NewChapterUID(generator), "1032032389952365479");
}

// A with 10 or 11 digits and B with 9 or 10 always make 19 digits after the cut.
TEST(NewChapterUID, AlwaysNineteenDigitsWithoutLeadingZero) {
  std::mt19937 generator(0);
  for (int i = 0; i < 100000; ++i) {
    std::string uid = NewChapterUID(generator);
    ASSERT_EQ(uid.size(), 19u) << uid;
    ASSERT_EQ(uid.find_first_not_of("0123456789"), std::string::npos) << uid;
    ASSERT_NE(uid[0], '0') << uid;
  }
}

// A run's sequence goes on from one document to the next, and every run's begins alike.
TEST(ChapterUidSequence, GoesOnWithinARunAndBeginsAlikeInEach) {
  ChapterUidSequence run;
  EXPECT_EQ(run.Next(), "1067622006781518936");
  EXPECT_EQ(run.Next(), "8329396959957945618");
  EXPECT_EQ(run.Next(), "1032032389952365479");
  EXPECT_EQ(ChapterUidSequence().Next(), "1067622006781518936");
}

}  // namespace
}  // namespace chapters
