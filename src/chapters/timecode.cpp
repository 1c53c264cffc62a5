/*
 * Converts chapter times between seconds and timecode text without using the locale.
 * FifteenDigitText writes a double in plain decimal, SecondsToTimecode splits that text into
 * hours, minutes, seconds and a nine-digit fraction, and TimecodeToSeconds parses the pieces back
 * through ParseFloat. StoredMillisecondTimecode checks a stored timecode's shape and cuts or pads
 * its fraction to three digits, and StoredTimecodeForXml uses that check before padding a bare
 * point.
 */
#include "chapters/timecode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "common/error.h"
#include "common/text.h"

namespace chapters {

namespace {

constexpr int kSignificantDigits = 15;
constexpr size_t kFractionDigits = 9;

std::string TwoDigits(std::uint64_t value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// A decimal number as the number parser reads it; fails with the conversion message.
double ParseFloat(std::string_view piece) {
  std::string_view trimmed = piece;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
  if (!trimmed.empty() && trimmed.front() == '+') trimmed.remove_prefix(1);
  double value = 0.0;
  const char* first = trimmed.data();
  const char* last = trimmed.data() + trimmed.size();
  // from_chars takes no leading blanks or plus sign, hence the trimming above. Requiring end ==
  // last rejects trailing text such as "12abc", and an empty piece also fails.
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (trimmed.empty() || error != std::errc() || end != last) {
    throw common::Error("\"" + std::string(piece) + "\" is an invalid float");
  }
  return value;
}

}  // namespace

std::string FifteenDigitText(double value) {
  char buffer[64];
  // The scientific form with 14 digits after the point gives exactly 15 significant digits,
  // rounded by to_chars: 5025.123466666667 becomes 5.02512346666667e+03.
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, kSignificantDigits - 1);
  if (error != std::errc()) return "0";
  std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  bool negative = scientific.front() == '-';
  if (negative) scientific.remove_prefix(1);
  size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  std::string whole;
  std::string fraction;
  // With exponent 3 the first four digits are whole, so 5.02512346666667e+03 gives whole 5025 and
  // fraction 12346666667. For 120, the fraction is all zeros, which the loop below drops.
  if (exponent >= 0) {
    size_t whole_digits = static_cast<size_t>(exponent) + 1;
    if (whole_digits >= digits.size()) {
      whole = digits + std::string(whole_digits - digits.size(), '0');
    } else {
      whole = digits.substr(0, whole_digits);
      fraction = digits.substr(whole_digits);
    }
  } else {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = negative ? "-" + whole : whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

double ReadDecimal(std::string_view text) { return ParseFloat(text); }

std::string SecondsToTimecode(double seconds) {
  // A hostile playlist can end an item before it starts; time before zero is zero, and
  // so is a time that is no finite number.
  if (!(seconds > 0.0) || !std::isfinite(seconds)) seconds = 0.0;
  std::string text = FifteenDigitText(seconds);
  size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  // The fraction is cut to nine digits and then padded, so 5025.12346666667 gives .123466666 and
  // 120 gives .000000000.
  fraction = fraction.substr(0, kFractionDigits);
  fraction.append(kFractionDigits - fraction.size(), '0');

  std::uint64_t total = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), total);
  // The whole seconds are split by division: 5025 gives 1 hour with 1425 left, then 23 minutes and
  // 45 seconds, so 01:23:45. TwoDigits only pads, so hours above 99 keep all their digits.
  std::uint64_t hours = total / 3600;
  std::uint64_t rest = total - 3600 * hours;
  std::uint64_t minutes = rest / 60;
  std::uint64_t secs = rest - 60 * minutes;
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs) + "." + fraction;
}

double TimecodeToSeconds(std::string_view timecode) {
  std::string text(timecode);
  size_t point = text.find('.');
  if (point != std::string::npos) {
    // The fraction is padded and then cut to exactly nine digits, so "00:01:02.345" becomes
    // "00:01:02.345000000".
    text += "000000000";
    text.resize(point + 1 + kFractionDigits);
  } else {
    point = text.size();
    text += ".000000000";
  }
  size_t colon = text.find(':');
  // Pieces as 1-based copies would take them: a missing colon leaves the hours empty.
  std::string_view view(text);
  std::string_view hours = colon == std::string::npos ? std::string_view() : view.substr(0, colon);
  // Minutes are the two characters after the first colon and seconds the two before the point.
  // "01:23:45.5" reads 01, 23, 45 and 500000000, giving 5025.5.
  std::string_view minutes = view.substr(colon == std::string::npos ? 0 : colon + 1, 2);
  std::string_view secs = point >= 2 ? view.substr(point - 2, 2) : view.substr(0, point);
  std::string_view fraction = view.substr(point + 1, kFractionDigits);
  double h = ParseFloat(hours);
  double m = ParseFloat(minutes);
  double s = ParseFloat(secs);
  double f = ParseFloat(fraction);
  return 3600.0 * h + 60.0 * m + s + f / 1000000000.0;
}

std::string MillisecondTimecode(std::string_view timecode) { return common::DropLast(timecode, 6); }

std::optional<std::string> StoredMillisecondTimecode(std::string_view stored) {
  const auto digits = [&stored](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (stored[i] < '0' || stored[i] > '9') return false;
    }
    return true;
  };
  // min maps npos to the size, so text without a point is treated as if its point stood at the
  // end.
  const size_t point = std::min(stored.find('.'), stored.size());
  // H..H:MM:SS before the point: at least one hour digit.
  if (point < 7 || stored[point - 3] != ':' || stored[point - 6] != ':') return std::nullopt;
  if (!digits(0, point - 6) || !digits(point - 5, point - 3) || !digits(point - 2, point)) return std::nullopt;
  const std::string_view fraction = point < stored.size() ? stored.substr(point + 1) : std::string_view();
  if (fraction.size() > kFractionDigits || !digits(point + 1, stored.size())) return std::nullopt;
  constexpr size_t kMillisecondDigits = 3;
  // Three fraction digits are kept and missing ones filled with zeros: "00:08:00.5" gives
  // "00:08:00.500" and "00:08:00" gives "00:08:00.000".
  std::string milliseconds(fraction.substr(0, kMillisecondDigits));
  milliseconds.append(kMillisecondDigits - milliseconds.size(), '0');
  return std::string(stored.substr(0, point)) + "." + milliseconds;
}

std::string StoredTimecodeForXml(std::string_view stored) {
  std::string text(stored);
  if (!text.empty() && text.back() == '.' && StoredMillisecondTimecode(stored)) text.append(kFractionDigits, '0');
  return text;
}

}  // namespace chapters
