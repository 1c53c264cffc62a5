/*
 * Parses integer text into a 32-bit value with an optional sign and base prefix, and gives nullopt
 * for malformed or out-of-range input. ToIntegerOr and ToIntegerOrThrow wrap that result with a
 * fallback or a common::Error.
 */
#include "common/integer.h"

#include <string>

#include "common/error.h"

namespace common {

namespace {

constexpr size_t kMaxIntegerText = 256;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 exceeds every base, so any other character, a trailing blank included, fails the digit
  // check below.
  return 99;
}

}  // namespace

std::optional<std::int32_t> ToInteger(std::string_view text) {
  if (text.empty() || text.size() >= kMaxIntegerText) return std::nullopt;
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int base = 10;
  std::string_view rest = text.substr(pos);
  // The prefix chooses the base: "0x", "$" or "x" for 16, "%" for 2 and "&" for 8, so "&17" gives
  // 15.
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    pos += 2;
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    pos += 1;
  } else if (!rest.empty() && rest[0] == '%') {
    base = 2;
    pos += 1;
  } else if (!rest.empty() && rest[0] == '&') {
    base = 8;
    pos += 1;
  }
  if (pos >= text.size()) return std::nullopt;
  // Decimal: the magnitude may reach 2^31 for a negative value. Other bases: 32 bits.
  const std::uint64_t limit = base == 10 ? (negative ? 0x80000000ULL : 0x7FFFFFFFULL) : 0xFFFFFFFFULL;
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    int digit = DigitValue(text[pos]);
    if (digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checking after each digit stops the value before it can overflow 64 bits. Decimal
    // "2147483648" is accepted only when negative.
    if (value > limit) return std::nullopt;
  }
  auto bits = static_cast<std::uint32_t>(value);
  // The magnitude is negated in 32-bit two's complement, so "-0x1" gives -1, and "$FFFFFFFF" also
  // gives -1.
  if (negative) bits = 0U - bits;
  return static_cast<std::int32_t>(bits);
}

std::int32_t ToIntegerOr(std::string_view text, std::int32_t fallback) { return ToInteger(text).value_or(fallback); }

std::int32_t ToIntegerOrThrow(std::string_view text) {
  if (auto value = ToInteger(text)) return *value;
  throw Error("\"" + std::string(text) + "\" is an invalid integer");
}

}  // namespace common
