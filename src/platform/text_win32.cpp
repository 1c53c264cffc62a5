// Text on Windows: the ANSI code page through UTF-16, the console's OEM code page through
// CharToOemA, the user's time format and collation.
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/ascii.h"
#include "platform/text.h"
#include "platform/win32.h"

namespace platform {

namespace {

bool AnsiIsUtf8() { return GetACP() == CP_UTF8; }

// UTF-16 to `code_page`. A character the code page cannot hold becomes "?" (no best-fit
// look-alikes); UTF-8 holds them all and takes no default character.
std::string FromWide(const std::wstring& wide, UINT code_page) {
  if (wide.empty()) return std::string();
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && AnsiIsUtf8());
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* default_char = utf8 ? nullptr : "?";
  const int size = static_cast<int>(wide.size());
  int count = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, default_char, nullptr);
  if (count <= 0) return std::string();
  std::string text(static_cast<size_t>(count), '\0');
  count = WideCharToMultiByte(code_page, flags, wide.data(), size, text.data(), count, default_char, nullptr);
  text.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return text;
}

using CharToOemFunction = BOOL(WINAPI*)(LPCSTR, LPSTR);

// CharToOemA lives in user32, which is loaded on the first console conversion only: most
// runs never convert, and loading user32 costs more than all the rest of a start.
CharToOemFunction CharToOemEntry() {
  static const CharToOemFunction entry = []() -> CharToOemFunction {
    HMODULE user32 = LoadLibraryA("user32.dll");
    if (user32 == nullptr) return nullptr;
    return FunctionCast<CharToOemFunction>(GetProcAddress(user32, "CharToOemA"));
  }();
  return entry;
}

// CharToOemA works on zero-terminated text, so each piece between zero bytes goes on its
// own. Nullopt when a call fails.
std::optional<std::string> ConvertAnsiToOem(const std::string& ansi) {
  CharToOemFunction char_to_oem = CharToOemEntry();
  if (char_to_oem == nullptr) return std::nullopt;
  std::string oem;
  oem.reserve(ansi.size());
  size_t start = 0;
  for (;;) {
    size_t end = ansi.find('\0', start);
    std::string piece = ansi.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string converted(piece.size() + 1, '\0');
    if (!char_to_oem(piece.c_str(), converted.data())) return std::nullopt;
    converted.resize(piece.size());
    oem += converted;
    if (end == std::string::npos) break;
    oem.push_back('\0');
    start = end + 1;
  }
  return oem;
}

}  // namespace

std::wstring ToWide(std::string_view text, UINT code_page) {
  if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::wstring();
  const int size = static_cast<int>(text.size());
  int count = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(count), L'\0');
  count = MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), count);
  wide.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return wide;
}

std::string SystemToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return FromWide(ToWide(text, CP_ACP), CP_UTF8);
}

std::string Utf8ToSystem(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return FromWide(ToWide(text, CP_UTF8), CP_ACP);
}

// The file functions hand over names in the ANSI code page, which decodes every one.
std::string SystemNameToUtf8(std::string_view text) { return SystemToUtf8(text); }

// The console reads every byte in its code page: 0x80-0x9F are letters there.
std::uint32_t ConsoleC1ControlBytes() { return 0; }

// The console shows the OEM code page, which differs from the ANSI one on most systems.
// When CharToOemA fails the ANSI text is the best there is.
std::string Utf8ToConsole(std::string_view text) {
  std::string ansi = IsAscii(text) || AnsiIsUtf8() ? std::string(text) : Utf8ToSystem(text);
  std::optional<std::string> oem = ConvertAnsiToOem(ansi);
  return oem ? *oem : ansi;
}

std::string LocalDate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", static_cast<unsigned>(now.wYear),
                static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay));
  return buffer;
}

// The time text comes in the ANSI code page; the database statement it ends up in is UTF-8.
std::string LocalLongTime() {
  char buffer[128];
  int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, sizeof buffer);
  if (n <= 1) return std::string();
  return std::string(buffer, static_cast<size_t>(n - 1));
}

int CompareTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      b.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return a.compare(b);
  }
  int result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()));
  // 0 is failure; CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3.
  if (result == 0) return a.compare(b);
  return result - CSTR_EQUAL;
}

}  // namespace platform
