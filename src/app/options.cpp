/*
 * ValidateOptions checks every parameter against the short letters and a blank-separated long
 * list. In that list, a trailing ":" marks a required value and "::" an optional one.
 * OptionPresent and OptionValue search from the last parameter back, so a repeated option yields
 * its last occurrence. The Check functions test fixed parameter positions and write their own
 * failure and cause lines. CheckDatabaseParameters runs CheckMySqlLibrary before anything else.
 */
#include "app/options.h"

#include <optional>
#include <vector>

#include "app/command_line.h"
#include "common/console.h"
#include "common/integer.h"
#include "common/program_folder.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/library.h"

namespace app {

namespace {

using common::StartsWith;

// Runs of blanks, tabs and line breaks all separate entries, so "user:  help\n" gives {"user:",
// "help"}. The views point into `list`, which must outlive the result.
std::vector<std::string_view> SplitLongList(std::string_view list) {
  std::vector<std::string_view> entries;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t start = list.find_first_not_of(" \t\r\n", pos);
    if (start == std::string_view::npos) break;
    size_t end = list.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = list.size();
    entries.push_back(list.substr(start, end - start));
    pos = end;
  }
  return entries;
}

bool HasEntry(const std::vector<std::string_view>& entries, std::string_view entry) {
  for (std::string_view e : entries) {
    if (e == entry) return true;
  }
  return false;
}

std::string InvalidOption(int position, std::string_view text) {
  return "Invalid option at position " + std::to_string(position) + ": \"" + std::string(text) + "\"";
}

// The name a parameter gives an option, or nullopt when it names none: "-h" names h,
// "--help" names help, "--ogg=a" names ogg.
std::optional<std::string_view> NamedOption(std::string_view parameter) {
  // A single dash names its whole rest, so "-ah" names "ah", not a or h. A bare "-" names the
  // empty name.
  if (!StartsWith(parameter, "-")) return std::nullopt;
  std::string_view rest = parameter.substr(1);
  if (!StartsWith(rest, "-")) return rest;
  rest.remove_prefix(1);
  return rest.substr(0, rest.find('='));
}

// The 1-based position of the last parameter naming the option, or 0.
int FindOption(const CommandLine& command_line, std::string_view name) {
  // Walking down from the last parameter makes a later repeat win over an earlier one.
  for (int i = command_line.ParameterCount(); i >= 1; --i) {
    std::string parameter = command_line.Parameter(i);
    if (NamedOption(parameter) == name) return i;
  }
  return 0;
}

}  // namespace

std::string ValidateOptions(const CommandLine& command_line, std::string_view short_letters,
                            std::string_view long_list) {
  const std::vector<std::string_view> entries = SplitLongList(long_list);
  for (int i = 1; i <= command_line.ParameterCount(); ++i) {
    const std::string parameter = command_line.Parameter(i);
    if (!StartsWith(parameter, "-")) continue;
    if (parameter == "-") return InvalidOption(i, parameter);
    if (StartsWith(parameter, "--")) {
      std::string_view name = std::string_view(parameter).substr(2);
      size_t equals = name.find('=');
      bool has_value = equals != std::string_view::npos;
      name = name.substr(0, equals);
      std::string key(name);
      // The ":" of a list entry marks a value; it is never part of a name.
      if (key.find(':') != std::string::npos) return InvalidOption(i, name);
      // There are three kinds of entry: a bare name forbids "=value", "name:" requires it, and
      // "name::" accepts either. With kLongOptions, "--help=x" fails as taking no argument and
      // "--ogg" fails as needing one.
      if (HasEntry(entries, key)) {
        if (has_value) {
          return "Option at position " + std::to_string(i) + " does not allow an argument: " + key;
        }
      } else if (HasEntry(entries, key + ":")) {
        if (!has_value) {
          return "Option at position " + std::to_string(i) + " needs an argument : " + key;
        }
      } else if (!HasEntry(entries, key + "::")) {
        return InvalidOption(i, name);
      }
      continue;
    }
    // Every letter after a single dash must be a short letter, so "-ah" passes while "-ax" fails
    // on x. A ":" is refused even if the letter list held one.
    for (char letter : std::string_view(parameter).substr(1)) {
      if (letter == ':' || short_letters.find(letter) == std::string_view::npos) {
        return InvalidOption(i, std::string(1, letter));
      }
    }
  }
  return std::string();
}

bool OptionPresent(const CommandLine& command_line, char letter, std::string_view long_name) {
  // The letter search matches "-a" on its own but not "-ah", because NamedOption keeps all the
  // letters after the dash.
  return FindOption(command_line, std::string(1, letter)) != 0 || FindOption(command_line, long_name) != 0;
}

bool OptionPresent(const CommandLine& command_line, std::string_view long_name) {
  return FindOption(command_line, long_name) != 0;
}

std::string OptionValue(const CommandLine& command_line, std::string_view long_name) {
  int position = FindOption(command_line, long_name);
  if (position == 0) return std::string();
  std::string parameter = command_line.Parameter(position);
  // The value is everything after the first "=", so "--title=a=b" gives "a=b" and "--ogg" gives
  // empty text.
  if (StartsWith(parameter, "--")) {
    size_t equals = parameter.find('=');
    return equals == std::string::npos ? std::string() : parameter.substr(equals + 1);
  }
  // The single-dash form takes the next parameter as its value.
  std::string next = command_line.Parameter(position + 1);
  // A next parameter that starts with "-" is another option rather than a value.
  return StartsWith(next, "-") ? std::string() : next;
}

bool CheckDatabaseParameters(const CommandLine& command_line) {
  if (!CheckMySqlLibrary()) return false;
  // Parameter 1 is not checked here. Only the prefix is tested, so "--pass=" with nothing after it
  // passes.
  if (!StartsWith(command_line.Parameter(2), "--pass=")) {
    common::WriteFailureLine("2. parameter not found or invalid.");
    common::WriteCause("database mode takes --pass=PASSWORD as parameter 2, after --user=NAME");
    return false;
  }
  const std::string third = command_line.Parameter(3);
  if (StartsWith(third, "--range=") || StartsWith(third, "--title=") || StartsWith(third, "--mid=") ||
      StartsWith(third, "--match=")) {
    return true;
  }
  common::WriteFailureLine("3. parameter not found or invalid.");
  common::WriteCause("database mode takes --mid=N, --range=N, --title=TEXT or --match=DISC as parameter 3");
  return false;
}

bool CheckNamedExportParameters(const CommandLine& command_line) {
  static constexpr const char* kOptions[] = {"--user=", "--pass=", "--mid="};
  // Positions 4 to 6 index kOptions by position - 4, which fixes their order. The first mismatch
  // is reported and ends the check.
  for (int position = 4; position <= 6; ++position) {
    if (StartsWith(command_line.Parameter(position), kOptions[position - 4])) continue;
    common::WriteFailureLine(std::to_string(position) + ". parameter not found or invalid.");
    common::WriteCause(
        "a named Blu-ray export takes --user=NAME, --pass=PASSWORD and --mid=N as parameters 4, 5 "
        "and 6, in this order; parameter " +
        std::to_string(position) + " must begin with " + kOptions[position - 4]);
    return false;
  }
  return true;
}

bool CheckMovieId(const std::string& movie_id) {
  // With 0 as the fallback, text that does not convert counts as 0 and fails, just as "0" and
  // negative numbers do.
  if (common::ToIntegerOr(movie_id, 0) > 0) return true;
  common::WriteFailureLine("The movie_id must be an integer and greater than 0.");
  common::WriteCause("--mid= takes a movie number, a whole number from 1 up (--mid=123); --title=TEXT finds one");
  return false;
}

bool CheckMySqlLibrary() {
  // Without the program's own folder (its path unreadable) there is nowhere to look: the
  // bare file name would be looked up in the current folder.
  const std::string folder = common::ProgramFolder();
  // A library that someone else could have put there, or could still change, counts as
  // missing: loading it would run their code with the user's rights.
  const std::string library = common::Utf8ToSystem(folder + platform::kMySqlLibraryFile);
  std::string cause;
  // The causes are tried in order: unknown folder, missing file, then a reason from
  // platform::UntrustedReason. Only an empty reason returns true.
  if (folder.empty()) {
    cause = "the program's own folder is unknown, so there is nowhere to look for " +
            std::string(platform::kMySqlLibraryFile);
  } else if (!platform::FileExists(library)) {
    cause = "no " + std::string(platform::kMySqlLibraryFile) + " in the program's folder " + folder;
  } else {
    cause = platform::UntrustedReason(library);
    if (cause.empty()) return true;
    cause = folder + platform::kMySqlLibraryFile + " is refused: " + cause;
  }
  // The first line is the same for every cause; the specific reason goes on the cause line.
  common::WriteFailureLine("The libmySQL.dll could not be found.");
  common::WriteCause(cause);
  return false;
}

}  // namespace app
