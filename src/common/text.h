// Text conversions between the program's UTF-8 and the code pages of the system and
// the console.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Text in the system code page (command-line parameters, the locale's texts) to UTF-8.
std::string SystemToUtf8(std::string_view text);

// UTF-8 to the system code page, for every file name right before it reaches the file
// system.
std::string Utf8ToSystem(std::string_view text);

// A file name in the system code page (a folder's entry, a path typed) to UTF-8 such that
// Utf8ToSystem gives it back unchanged, even where the code page decodes not all of it.
std::string SystemNameToUtf8(std::string_view text);

// UTF-8 to the console's code page, for console lines that can hold non-ASCII letters.
std::string ToConsoleCodePage(std::string_view text);

// True when `text` begins with `prefix` (exact, case-sensitive).
bool StartsWith(std::string_view text, std::string_view prefix);

// The text without the blanks (spaces and tabs) at its start and end.
std::string_view TrimBlanks(std::string_view text);

// The first or the last `count` characters of UTF-8 text, never splitting a character;
// the whole text when it has no more.
std::string FirstCharacters(std::string_view text, size_t count);
std::string LastCharacters(std::string_view text, size_t count);

// The text as one line of a line-based file: each CR and LF inside it becomes a space, so
// that a name cannot start lines of its own (and forge entries) in the file it goes into.
std::string AsOneLine(std::string text);

// The text without its last `count` characters; empty when it is not longer.
std::string DropLast(std::string_view text, size_t count);

}  // namespace common
