/*
 * Tests timecode text. SecondsToTimecode prints the seconds to 15 significant digits, without an
 * exponent. It then cuts the fraction to nine digits rather than rounding and writes hours with at
 * least two digits. Negative, infinite and NaN inputs give zero. TimecodeToSeconds reads timecodes
 * back, and the stored-time helpers check or fill timecodes taken from storage. None of them
 * depends on the LC_NUMERIC decimal separator.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <optional>
#include <string>

#include "chapters/timecode.h"
#include "common/error.h"
#include "support/error_of.h"

namespace chapters {
namespace {

// Traces: 5025.123466666667 gives "5025.12346666667", whose first nine fraction digits are
// 123466666. 59.99999999999999 becomes 60 at 15 digits before it is split into fields. 0.04 × 3 is
// printed as 0.12.
TEST(SecondsToTimecode, Examples) {
  struct Case {
    double seconds;
    const char* timecode;
  } cases[] = {
      {0.0, "00:00:00.000000000"},
      {0.5, "00:00:00.500000000"},
      {120.0, "00:02:00.000000000"},
      {3600.0, "01:00:00.000000000"},
      {5025.12, "01:23:45.120000000"},
      {5025.123466666667, "01:23:45.123466666"},  // 15 digits: 5025.12346666667
      {59.99999999999999, "00:01:00.000000000"},  // rounds to 60 first
      {90000.0, "25:00:00.000000000"},
      {-18.75, "00:00:00.000000000"},  // an OUT time before its IN time: no time before zero
      {-0.5, "00:00:00.000000000"},
      {std::numeric_limits<double>::infinity(), "00:00:00.000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00.000000000"},
      {360000.0, "100:00:00.000000000"},
      {1.0 / 45000.0, "00:00:00.000022222"},  // no exponent form, cut not rounded
      {0.04 + 0.04 + 0.04, "00:00:00.120000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsToTimecode(c.seconds), c.timecode) << c.seconds;
}

// Trailing zeros and a bare point are dropped, and small values keep their leading zeros instead
// of an exponent.
TEST(SecondsToTimecode, FifteenDigitText) {
  EXPECT_EQ(FifteenDigitText(5025.123466666667), "5025.12346666667");
  EXPECT_EQ(FifteenDigitText(5025.12), "5025.12");
  EXPECT_EQ(FifteenDigitText(120.0), "120");
  EXPECT_EQ(FifteenDigitText(1.0 / 45000.0), "0.0000222222222222222");
}

TEST(SecondsToTimecode, IgnoresTheLocaleDecimalSeparator) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copies the name, falling back to "C" when setlocale returns null, so the original locale can
  // be restored.
  std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  EXPECT_EQ(SecondsToTimecode(5025.12), "01:23:45.120000000");
  EXPECT_DOUBLE_EQ(TimecodeToSeconds("01:23:45.678"), 5025.678);
  // Restoring runs even after a failed EXPECT, because EXPECT checks do not end the test.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TimecodeToSeconds, Examples) {
  struct Case {
    const char* timecode;
    double seconds;
  } cases[] = {
      {"01:23:45.678", 5025.678},
      {"00:00:59.999", 59.999},
      {"00:01:00", 60.0},
      {"100:00:00.000", 360000.0},
      {"00:00:01.1234567891", 1.123456789},  // tenth fraction digit ignored
      {"01:23:45.", 5025.0},                 // frame byte 0x96: no fraction digits
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TimecodeToSeconds(c.timecode), c.seconds) << c.timecode;
}

// The error message quotes the piece that failed to parse. With no colon, the hours piece is
// empty.
TEST(TimecodeToSeconds, BadPiecesNameThemselves) {
  struct Case {
    const char* timecode;
    const char* message;
  } cases[] = {
      {"1A:00:00.000", "\"1A\" is an invalid float"},
      {"000000.000", "\"\" is an invalid float"},  // no colon: empty hours
      {"00:0x:00.000", "\"0x\" is an invalid float"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test_support::ErrorOf([&] { TimecodeToSeconds(c.timecode); }), c.message) << c.timecode;
  }
}

// Exactly six characters are removed from the end, whatever they are: the 9-character "01:23:45."
// leaves "01:".
TEST(MillisecondTimecode, CutsTheLastSixDigits) {
  EXPECT_EQ(MillisecondTimecode("01:23:45.678999999"), "01:23:45.678");
  EXPECT_EQ(MillisecondTimecode("01:23:45."), "01:");
}

// A stored time with 0 to 9 fraction digits becomes the millisecond text exactly (cut,
// not rounded, as the nanosecond form's cut); anything else is no timecode.
TEST(StoredMillisecondTimecode, FractionsOfAnyLengthAndNoTimecodes) {
  struct Case {
    const char* stored;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"01:23:45.678999999", "01:23:45.678"},
      {"00:04:00.500", "00:04:00.500"},
      {"00:04:00.5", "00:04:00.500"},
      {"00:04:00.1239", "00:04:00.123"},
      {"00:08:00", "00:08:00.000"},
      {"00:08:00.", "00:08:00.000"},
      {"0:01:02.3", "0:01:02.300"},
      {"100:00:00.25", "100:00:00.250"},
      {"", std::nullopt},
      {"123", std::nullopt},
      {"abc", std::nullopt},
      {"00:4:00", std::nullopt},
      {":04:00.5", std::nullopt},
      {"00:04:00.1234567890", std::nullopt},
      {"00:04:00,5", std::nullopt},
      {"00:04:00.5 ", std::nullopt},
      {" 00:04:00", std::nullopt},
      {"00:04:0x.5", std::nullopt},
      {"00:04:00.5.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredMillisecondTimecode(c.stored), c.expected) << c.stored;
}

// Only a timecode ending in its point changes for the Matroska document.
TEST(StoredTimecodeForXml, OnlyATrailingPointIsFilled) {
  // Nine zeros are added only when a well-formed timecode ends in its point. Texts like "abc." and
  // "00:4:00." are returned unchanged.
  EXPECT_EQ(StoredTimecodeForXml("00:08:00."), "00:08:00.000000000");
  for (const char* kept : {"00:08:00", "00:04:00.5", "00:11:00.123456789", "", "123", "abc.", "00:4:00."}) {
    EXPECT_EQ(StoredTimecodeForXml(kept), kept);
  }
}

}  // namespace
}  // namespace chapters
