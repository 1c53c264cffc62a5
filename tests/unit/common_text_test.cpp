#include <gtest/gtest.h>

#include <clocale>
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

// In a multi-byte code page (EUC-JP) a file name may hold bytes that decode to nothing. The
// name comes back unchanged to reach its file, and the console shows "?" for each such
// byte; text that is no name (a user name, a title) gets "?" at once.
TEST(FileNames, BytesTheCodePageDoesNotDecodeComeBackUnchanged) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "ja_JP.EUC-JP") == nullptr) GTEST_SKIP() << "locale ja_JP.EUC-JP not generated";
  struct Case {
    std::string name;  // in EUC-JP
    std::string shown;
    std::string as_text;
  } cases[] = {
      {"b\xE9x", "b?x", "b?x"},  // a lead byte without its second byte
      {"\x9B"
       "2J",
       "?2J",
       "\xC2\x9B"
       "2J"},                                          // EUC-JP's C1 control CSI
      {"\xA4\xA2\x8E", "\xA4\xA2?", "\xE3\x81\x82?"},  // a letter, then a cut-off one
      {"\xA4\xA2", "\xA4\xA2", "\xE3\x81\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string utf8 = SystemNameToUtf8(c.name);
    EXPECT_EQ(Utf8ToSystem(utf8), c.name);
    EXPECT_EQ(ToConsoleCodePage(utf8), c.shown);
    EXPECT_EQ(SystemToUtf8(c.name), c.as_text);
  }
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace common
