// Text on POSIX systems: the locale's character set through iconv, its time format and
// its collation.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "platform/ascii.h"
#include "platform/text.h"

namespace platform {

namespace {

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  // The C/POSIX locale counts as UTF-8, as modern runtimes do.
  return codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
         std::strcmp(codeset, "ASCII") == 0;
}

// A byte that the system code page does not decode, as SystemNameToUtf8 keeps it in UTF-8
// text: the code point U+DC00 + byte, a lone surrogate, which no decoded text contains.
constexpr unsigned char kEscapeLead = 0xED;

bool IsEscapedByte(std::string_view text) {
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) == kEscapeLead &&
         (static_cast<unsigned char>(text[1]) & 0xFE) == 0xB2 && (static_cast<unsigned char>(text[2]) & 0xC0) == 0x80;
}

// What an input sequence the target cannot hold becomes.
enum class Undecodable {
  kQuestionMark,  // "?"
  kEscape,        // from the system code page: the byte, escaped (IsEscapedByte)
  kUnescape,      // to the system code page: an escaped byte becomes that byte again, the rest "?"
};

// Converts between character sets; an input sequence the target cannot hold becomes
// what `undecodable` says, and conversion goes on after it. `from_utf8` tells how long
// that sequence is.
std::string Convert(std::string_view text, const char* to, const char* from, bool from_utf8,
                    Undecodable undecodable = Undecodable::kQuestionMark) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open's failure value is (iconv_t)-1 by its own definition.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);  // NOLINT(performance-no-int-to-ptr)
  std::string out;
  out.resize(text.size() * 4 + 8);
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    const bool full = errno == E2BIG;
    if (full || out_left < 3) {
      const auto used = static_cast<size_t>(out_ptr - out.data());
      out.resize(out.size() * 2);
      out_ptr = out.data() + used;
      out_left = out.size() - used;
      if (full) continue;
    }
    // EILSEQ or EINVAL: replace one character and go on.
    const auto lead = static_cast<unsigned char>(*in_ptr);
    std::string replacement = "?";
    size_t skip = 1;
    if (undecodable == Undecodable::kUnescape && IsEscapedByte(std::string_view(in_ptr, in_left))) {
      replacement = static_cast<char>(0x80 + ((in_ptr[1] & 1) << 6) + (in_ptr[2] & 0x3F));
      skip = 3;
    } else if (from_utf8) {
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    } else if (undecodable == Undecodable::kEscape && lead >= 0x80) {
      const unsigned code = 0xDC00 + lead;
      replacement = {static_cast<char>(kEscapeLead), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (code & 0x3F))};
    }
    if (skip > in_left) skip = in_left;
    in_ptr += skip;
    in_left -= skip;
    for (const char c : replacement) *out_ptr++ = c;
    out_left -= replacement.size();
  }
  out.resize(static_cast<size_t>(out_ptr - out.data()));
  iconv_close(cd);
  return out;
}

std::wstring Widen(const std::string& text) {
  std::mbstate_t state{};
  std::wstring out;
  const char* ptr = text.data();
  size_t left = text.size();
  while (left > 0) {
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, ptr, left, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      wc = static_cast<unsigned char>(*ptr);
      n = 1;
      state = std::mbstate_t{};
    } else if (n == 0) {
      n = 1;
    }
    out.push_back(wc);
    ptr += n;
    left -= n;
  }
  return out;
}

}  // namespace

std::string SystemToUtf8(std::string_view text) {
  if (IsAscii(text) || CodesetIsUtf8()) return std::string(text);
  return Convert(text, "UTF-8", nl_langinfo(CODESET), false);
}

std::string SystemNameToUtf8(std::string_view text) {
  if (IsAscii(text) || CodesetIsUtf8()) return std::string(text);
  return Convert(text, "UTF-8", nl_langinfo(CODESET), false, Undecodable::kEscape);
}

std::string Utf8ToSystem(std::string_view text) {
  if (IsAscii(text) || CodesetIsUtf8()) return std::string(text);
  return Convert(text, nl_langinfo(CODESET), "UTF-8", true, Undecodable::kUnescape);
}

// The console shows the locale's character set, which is also the system code page; a
// byte kept by SystemNameToUtf8 is shown as "?".
std::string Utf8ToConsole(std::string_view text) {
  if (IsAscii(text) || CodesetIsUtf8()) return std::string(text);
  return Convert(text, nl_langinfo(CODESET), "UTF-8", true);
}

// A terminal may act on a lone byte 0x80-0x9F (0x9B starts a control sequence) whatever
// the locale says, unless the locale's code page begins a character with it.
std::uint32_t ConsoleC1ControlBytes() {
  std::uint32_t controls = 0xFFFFFFFF;
  if (CodesetIsUtf8()) return controls;
  for (unsigned byte = 0x80; byte <= 0x9F; ++byte) {
    const char c = static_cast<char>(byte);
    std::mbstate_t state{};
    wchar_t wc = 0;
    if (std::mbrtowc(&wc, &c, 1, &state) == static_cast<size_t>(-2)) controls &= ~(1u << (byte - 0x80));
  }
  return controls;
}

std::string LocalDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
  return buffer;
}

std::string LocalLongTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const char* format = nl_langinfo(T_FMT);
  if (format == nullptr || *format == '\0') format = "%H:%M:%S";
  char buffer[128];
  // The format is the locale's own, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  size_t n = std::strftime(buffer, sizeof buffer, format, &local);
#pragma GCC diagnostic pop
  return std::string(buffer, n);
}

int CompareTextIgnoringCase(const std::string& a, const std::string& b) {
  std::wstring wa = Widen(a);
  std::wstring wb = Widen(b);
  for (wchar_t& c : wa) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  for (wchar_t& c : wb) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  int result = std::wcscoll(wa.c_str(), wb.c_str());
  if (result == 0) result = wa.compare(wb);
  return result;
}

}  // namespace platform
