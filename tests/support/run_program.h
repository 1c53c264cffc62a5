// Runs the built program as a user would and captures what it prints.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error
  int exit_code = -1;
  // The most memory the program held at once (its maximum resident set, KiB); -1 where
  // the system does not tell.
  long peak_kib = -1;
  // Ended by the test (RunOptions::kill_after), not by itself.
  bool killed = false;
};

struct RunOptions {
  std::filesystem::path cwd;               // empty: the test's current folder
  std::filesystem::path program;           // empty: the built program
  std::map<std::string, std::string> env;  // set in addition to the inherited ones
  // The cause RunCli expects on standard error, as one line after the program's name
  // ("cannot write ..."); empty: nothing on standard error.
  std::string cause;
  // Above zero: the program is killed when it runs longer, so that a program that hangs
  // fails its test instead of holding it.
  std::chrono::milliseconds kill_after{0};
};

ProgramResult RunProgram(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs the program as a user's UTF-8 console does (LC_ALL=C.UTF-8 unless `options` sets
// LC_ALL), checks that it ends with exit code 0 and prints nothing on standard error but
// the lines of causes (ExpectOnlyCauseLines), exactly the cause `options` expects when
// it names one, and returns what it printed.
std::string RunCli(const std::vector<std::string>& args, RunOptions options = {});
// The same, with what it printed on standard error.
ProgramResult RunCliWithCause(const std::vector<std::string>& args, RunOptions options = {});

// Standard error holds nothing but whole lines that name a failure's cause, each
// "tessellaPilotCLI: ..." and CR LF.
void ExpectOnlyCauseLines(const std::string& err);

// The built program's path.
std::filesystem::path BuiltProgram();

// Copies the built program into `folder` (so that its program folder is a test folder)
// and returns the copy's path. With `with_client_library` a link to the client library
// is put beside it, as the build does.
std::filesystem::path CopyProgramTo(const std::filesystem::path& folder, bool with_client_library);

}  // namespace test_support
