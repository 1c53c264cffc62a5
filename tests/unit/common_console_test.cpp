#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/console.h"
#include "support/byte_comparison.h"

namespace common {
namespace {

// What the console is given for each kind of byte: in a console that may act on every lone
// byte 0x80-0x9F (a POSIX locale), and in one that shows each as a letter of its code page
// (a Windows console).
TEST(Printable, ControlsBecomeQuestionMarks) {
  struct Case {
    std::string text;
    std::string posix;
    std::string windows;
  } cases[] = {
      {"plain \xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xAC", "plain \xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xAC",
       "plain \xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xAC"},     // letters of two, three and four bytes
      {"a\x1B[2Jb\x07\x7F\t", "a?[2Jb???", "a?[2Jb???"},  // C0 and DEL
      {"\xC2\x9B"
       "2J\xC2\x85\xC2\xA0",
       "?2J?\xC2\xA0", "?2J?\xC2\xA0"},  // C1 as UTF-8 writes it; U+00A0 is no control
      {"\x9B"
       "2J \x80\x9F",
       "?2J ??",
       "\x9B"
       "2J \x80\x9F"},                                                        // lone bytes 0x80-0x9F
      {"\xE2\x80\x9B\xE2\x80", "\xE2\x80\x9B\xE2?", "\xE2\x80\x9B\xE2\x80"},  // U+201B; a cut-off character's last byte
      {"\xC3\x9B \xE9x \xA4\xA2", "\xC3\x9B \xE9x \xA4\xA2",
       "\xC3\x9B \xE9x \xA4\xA2"},  // 0x9B inside a letter; other bytes of a code page stay
      {"\xC0\x9B\xE0\x80\x9B", "\xC0?\xE0??", "\xC0\x9B\xE0\x80\x9B"},  // overlong forms are no characters
      {"b\xED\xB3\xA9x", "b?x", "b\xED\xB3\xA9x"},                      // a byte a file name's code page did not decode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test_support::Escaped(c.text));
    EXPECT_EQ(Printable(c.text, 0xFFFFFFFF), c.posix);
    EXPECT_EQ(Printable(c.text, 0), c.windows);
  }
}

// EUC-JP begins the letters of its supplementary set with 0x8F (and half-width katakana
// with 0x8E): those stay; every other lone byte 0x80-0x9F does not.
TEST(Printable, LeadBytesOfTheConsolesCodePageStay) {
  const std::uint32_t euc_jp = 0xFFFFFFFF & ~(1u << 0x0E) & ~(1u << 0x0F);
  EXPECT_EQ(Printable("\x8F\xAA\xE4"
                      "ber \x8E\xB1 \x9B"
                      "2J",
                      euc_jp),
            "\x8F\xAA\xE4"
            "ber \x8E\xB1 ?2J");
}

}  // namespace
}  // namespace common
