#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace common {
namespace {

TEST(Characters, CountedNotBytes) {
  struct Case {
    std::string text;
    size_t count;
    std::string first;
    std::string last;
  } cases[] = {
      {"abcdef", 3, "abc", "def"},
      {"ab", 5, "ab", "ab"},  // fewer than asked
      {"abc", 0, "", ""},
      {"", 2, "", ""},
      {"\xC3\xA4"
       "bc\xE2\x82\xAC",
       2,
       "\xC3\xA4"
       "b",
       "c\xE2\x82\xAC"},  // two and three bytes
      {"\xF0\x9F\x8E\xAC"
       "x",
       1, "\xF0\x9F\x8E\xAC", "x"},  // four bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstCharacters(c.text, c.count), c.first) << c.text << " " << c.count;
    EXPECT_EQ(LastCharacters(c.text, c.count), c.last) << c.text << " " << c.count;
  }
}

TEST(AsOneLine, LineBreaksBecomeSpaces) {
  EXPECT_EQ(AsOneLine("a\r\nb\nc\rd"), "a  b c d");
  EXPECT_EQ(AsOneLine("\xC3\xA4 \t\x0B"), "\xC3\xA4 \t\x0B");  // other characters stay
}

}  // namespace
}  // namespace common
