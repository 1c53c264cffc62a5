// Options: "-" followed by letters ("ah", no values), or "--" followed by a long name,
// with "=value" in the same parameter for the names that take one. Names are
// case-sensitive; every other parameter is positional.
#pragma once

#include <string>
#include <string_view>

#include "app/command_line.h"

namespace app {

inline constexpr std::string_view kShortOptions = "ah";
inline constexpr std::string_view kLongOptions =
    "user: pass: mid: range: title: ogg: xml: names: match: anleitung help version";

// Empty when every parameter is acceptable, otherwise the error text for the first
// offending parameter. List entries ending in ":" take a value.
std::string ValidateOptions(const CommandLine& command_line, std::string_view short_letters,
                            std::string_view long_list);

// True when a parameter names the short letter or, failing that, the long name. The
// parameters are searched from last to first.
bool OptionPresent(const CommandLine& command_line, char letter, std::string_view long_name);
bool OptionPresent(const CommandLine& command_line, std::string_view long_name);

// The value of the last parameter naming the long option (the text after its first
// "="), or empty text.
std::string OptionValue(const CommandLine& command_line, std::string_view long_name);

// Database mode: the library check, then "--pass=" in position 2 and one of "--range=",
// "--title=", "--mid=", "--match=" in position 3. Prints its own message on failure.
bool CheckDatabaseParameters(const CommandLine& command_line);

// Blu-ray export with names: "--user=", "--pass=", "--mid=" in positions 4 to 6. Prints
// its own message on failure.
bool CheckNamedExportParameters(const CommandLine& command_line);

// True when the movie number converts to an integer greater than 0; otherwise prints
// "The movie_id must be an integer and greater than 0.". Checked before any database work.
bool CheckMovieId(const std::string& movie_id);

// True when the MySQL client library file is in the program folder and no one but the
// user and the administrator can change it (platform::IsTrustedFile); otherwise prints
// "The libmySQL.dll could not be found.".
bool CheckMySqlLibrary();

}  // namespace app
