// The timecodes on any input: the first eight bytes as a number of seconds, the rest as
// a timecode text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "chapters/timecode.h"
#include "common/error.h"
#include "fuzz_input.h"

namespace {

constexpr double kLargestCheckedSeconds = 1e9;

// "HH:MM:SS.nnnnnnnnn" with two or more digits of hours.
bool IsNanosecondTimecode(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2 || text.size() != colon + 16) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool separator = i == colon || i == colon + 3 || i == colon + 6;
    const char expected = i == colon + 6 ? '.' : ':';
    if (separator ? text[i] != expected : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof(double)) {
    double seconds = 0.0;
    std::memcpy(&seconds, data, sizeof seconds);
    const std::string timecode = chapters::SecondsToTimecode(seconds);
    fuzz::Check(IsNanosecondTimecode(timecode), "a nanosecond timecode", timecode);
    if (!(seconds >= 0.0) || !std::isfinite(seconds)) {
      fuzz::Check(timecode == "00:00:00.000000000", "no time before zero", timecode);
    } else if (seconds < kLargestCheckedSeconds) {
      // 15 significant digits, then a cut to nanoseconds: the text reads back closely.
      const double back = chapters::TimecodeToSeconds(timecode);
      fuzz::Check(std::fabs(back - seconds) <= 1e-8 + seconds * 1e-13, "the timecode reads back", timecode);
    }
    chapters::FifteenDigitText(seconds);
    data += sizeof(double);
    size -= sizeof(double);
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    chapters::TimecodeToSeconds(text);
  } catch (const common::Error&) {
  }
  try {
    chapters::ReadDecimal(text);
  } catch (const common::Error&) {
  }
  chapters::MillisecondTimecode(text);
  return 0;
}
