/*
 * Turns byte strings into readable escaped text and builds gtest assertion results that point at
 * the first differing offset; SameBytes uses Escaped to print a window of both strings around that
 * offset.
 */
#include "support/byte_comparison.h"

#include <algorithm>
#include <cstdio>

namespace test_support {

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[5];
      // Five bytes hold the backslash, the x, two hex digits and the terminator, so a byte 0x1B
      // prints as \x1B.
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // The window starts up to 40 bytes before the first difference: with at = 100 bytes 60 to 179
  // show, and with at = 10 it starts at 0 with no leading ellipsis.
  const size_t from = at > 40 ? at - 40 : 0;
  // std::min keeps substr in range when one string is shorter than from, and "..." marks bytes
  // left out at either end.
  auto around = [from](const std::string& bytes) {
    return (from > 0 ? "..." : "") + Escaped(bytes.substr(std::min(from, bytes.size()), 120)) +
           (bytes.size() > from + 120 ? "..." : "");
  };
  return ::testing::AssertionFailure() << "the bytes differ at offset " << at << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << ")\n  expected: " << around(expected)
                                       << "\n  actual:   " << around(actual);
}

}  // namespace test_support
