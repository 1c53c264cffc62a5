/*
 * Wraps the platform's code-page conversions and adds blank trimming, prefix tests and cuts
 * counted in UTF-8 characters rather than bytes. FirstCharacters and LastCharacters step over
 * continuation bytes, so their cuts fall on character boundaries.
 */
#include "common/text.h"

#include "common/console.h"
#include "platform/text.h"

namespace common {

std::string SystemToUtf8(std::string_view text) { return platform::SystemToUtf8(text); }

std::string Utf8ToSystem(std::string_view text) { return platform::Utf8ToSystem(text); }

std::string SystemNameToUtf8(std::string_view text) { return platform::SystemNameToUtf8(text); }

// Printable first: the console's code page may hold a C1 control as a byte of its own.
std::string ToConsoleCodePage(std::string_view text) { return platform::Utf8ToConsole(Printable(text)); }

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Empty or all-blank text gives an empty view.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

namespace {

// A byte that continues a UTF-8 character rather than starting one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string FirstCharacters(std::string_view text, size_t count) {
  size_t end = 0;
  while (end < text.size() && count > 0) {
    // Each step takes one byte and the continuation bytes after it, so "é" (C3 A9) counts as one
    // character of two bytes.
    ++end;
    while (end < text.size() && IsContinuation(text[end])) ++end;
    --count;
  }
  return std::string(text.substr(0, end));
}

std::string LastCharacters(std::string_view text, size_t count) {
  size_t start = text.size();
  while (start > 0 && count > 0) {
    --start;
    // Walking backwards, a character is counted when its lead byte is reached, so the cut starts
    // on that lead.
    if (!IsContinuation(text[start])) --count;
  }
  return std::string(text.substr(start));
}

std::string DropLast(std::string_view text, size_t count) {
  // A count at or beyond the size gives empty text instead of a negative length.
  return text.size() > count ? std::string(text.substr(0, text.size() - count)) : std::string();
}

std::string AsOneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace common
