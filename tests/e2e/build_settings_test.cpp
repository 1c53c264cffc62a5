// The built-in account's form is checked when the build is configured: a site that gives
// another form learns it at once, with the variable named, instead of building a program
// whose account cannot be what the documents promise (or whose value breaks the string it
// is compiled into).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

using test_support::ProgramResult;
using test_support::RunOptions;
using test_support::RunProgram;
using test_support::SourcePath;
using test_support::TempDir;

// Configures the source tree (without tests) in a new folder with `options`.
ProgramResult Configure(const std::vector<std::string>& options) {
  TempDir dir;
  std::vector<std::string> args{"-S", SourcePath("").string(), "-B", (dir.path() / "build").string(),
                                "-DTESSELLA_BUILD_TESTS=OFF"};
  args.insert(args.end(), options.begin(), options.end());
  RunOptions run;
  run.program = TESSELLA_CMAKE_COMMAND;
  return RunProgram(args, run);
}

// CMake wraps its messages; the words are what count.
std::string Words(const std::string& text) {
  std::string words;
  for (char c : text) {
    if (c == '\n' || c == ' ') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  return words;
}

TEST(BuildSettings, BuiltInAccountOfAnotherFormStopsTheConfigureStep) {
  struct Case {
    std::vector<std::string> options;
    std::string message;  // empty: the configure step succeeds
  };
  const std::vector<Case> cases = {
      {{"-DTESSELLA_DB_ACCOUNT=chapters_ro"},
       "TESSELLA_DB_ACCOUNT must be 8 lower-case letters or digits, not 'chapters_ro'"},
      {{"-DTESSELLA_DB_ACCOUNT=Chapters"},
       "TESSELLA_DB_ACCOUNT must be 8 lower-case letters or digits, not 'Chapters'"},
      {{"-DTESSELLA_DB_PASSWORD=0123456789abcde\""},
       "TESSELLA_DB_PASSWORD must be 16 letters or digits (it has 16 characters)"},
      {{"-DTESSELLA_DB_PASSWORD=secret"}, "TESSELLA_DB_PASSWORD must be 16 letters or digits (it has 6 characters)"},
      // Per-user accounts build no password in.
      {{"-DTESSELLA_DB_PASSWORD=secret", "-DTESSELLA_DB_ACCOUNTS=per-user", "-DTESSELLA_DB_ACCOUNT=chapters"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    const ProgramResult result = Configure(c.options);
    if (c.message.empty()) {
      EXPECT_EQ(result.exit_code, 0) << result.err;
    } else {
      EXPECT_NE(result.exit_code, 0);
      EXPECT_NE(Words(result.err).find(c.message), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("secret"), std::string::npos) << "the password is shown";
    }
  }
}

}  // namespace
