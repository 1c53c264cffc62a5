// Text as the system keeps it: code pages, the local date and time, and the locale's
// order of names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Code pages. The system code page is the ANSI code page on Windows and the locale's
// character set elsewhere (the C locale counting as UTF-8). A character that the
// target cannot hold becomes "?".
std::string SystemToUtf8(std::string_view text);
std::string Utf8ToSystem(std::string_view text);
// A file name in the system code page to UTF-8, as SystemToUtf8 but reversible: a byte
// that the code page does not decode is kept (escaped), so that Utf8ToSystem gives the
// name back as the file system has it and Utf8ToConsole shows "?" for it.
std::string SystemNameToUtf8(std::string_view text);
// UTF-8 text in the console's code page: through the system code page and, on
// Windows, CharToOemA.
std::string Utf8ToConsole(std::string_view text);

// The bytes 0x80-0x9F on which the console may act as C1 controls (0x9B is the 8-bit
// CSI) when they stand outside a UTF-8 character, as a mask: bit n for byte 0x80 + n. A
// byte that the console's code page reads as a letter, or as the start of one (EUC-JP's
// 0x8E and 0x8F), is none.
std::uint32_t ConsoleC1ControlBytes();

// The local date as "yyyy-mm-dd" and the local time in the locale's long time format,
// in the system code page.
std::string LocalDate();
std::string LocalLongTime();

// Locale-aware comparison without regard to case: negative, zero or positive.
int CompareTextIgnoringCase(const std::string& a, const std::string& b);

}  // namespace platform
