// The Windows tests' bench: the process's Wine prefix and shared disc folders, a test's own
// folders and copy of the .exe, runs of the .exe beside runs of the Linux program on the
// same folders, and the comparison of what both printed and exported.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/byte_comparison.h"
#include "support/run_program.h"
#include "support/test_files.h"
#include "support/windows_discs.h"
#include "support/wine.h"

namespace test_support {

// The Wine prefix of this test process (the run's shared one, or one of its own) and its
// disc folders, prepared at the first call; empty when Wine or the folders failed, and
// then why.
std::string WindowsSetupError();

// Skips the test when the build was given no .exe; fails it when the .exe is there but
// Wine or the disc folders cannot be prepared.
#define TESSELLA_NEED_WINDOWS()                                                                           \
  do {                                                                                                    \
    if (::test_support::WindowsProgram().empty()) GTEST_SKIP() << "no .exe given (TESSELLA_WINDOWS_EXE)"; \
    ASSERT_EQ(::test_support::WindowsSetupError(), "");                                                   \
  } while (false)

// How the .exe is run: in which prefix, which copy, in which folder and locale, with what
// more environment.
struct WindowsRun {
  const WinePrefix* prefix = nullptr;  // none: the process's prefix
  std::filesystem::path program;       // empty: the bench's copy
  std::filesystem::path cwd;           // empty: the bench's Windows folder
  std::string locale = "de_DE.UTF-8";
  std::map<std::string, std::string> env;
  // The beginning of the one cause line expected on standard error, after the program's
  // name (the rest is Windows' own wording); empty: nothing on standard error.
  std::string cause_start;
};

// A file both programs export: relative to each one's current folder, or absolute.
struct ExportedFile {
  std::filesystem::path on_windows;
  std::filesystem::path on_linux;
};

// One case of the comparison: the .exe's and the Linux program's arguments for the same
// disc (the first of each is the folder, as each system names it) and the files both
// export. Unless `any_outcome`, a listing is not empty and an export prints nothing and
// writes its file; with it (real discs), only the agreement of both sides counts.
struct Comparison {
  std::string name;
  std::vector<std::string> windows_args;
  std::vector<std::string> linux_args;
  std::vector<ExportedFile> files = {};
  bool any_outcome = false;
};

// The export `--<option>=<name>` ("ogg" or "xml") appended to both argument lists, to a
// file of that name in each current folder.
Comparison Export(const std::string& name, const std::string& option, std::vector<std::string> windows_args,
                  std::vector<std::string> linux_args);

// Stdout as the comparison sees it: the exception address of a crash message evened out,
// and in a line with a quoted path `folder` (the disc folder as the program was given it)
// replaced and "\" written "/".
std::string Normalised(const std::string& out, const std::string& folder);

// One test's folders: where the .exe and the Linux program run, and a copy of the .exe in
// a folder of its own (nothing beside it, not even the client library).
class WindowsBench {
 public:
  WindowsBench();

  const WinePrefix& prefix() const;
  const WindowsDiscs& discs() const;
  const std::filesystem::path& windows_folder() const { return windows_.path(); }
  const std::filesystem::path& linux_folder() const { return linux_.path(); }
  // A folder for the test's own files (further program copies, output folders).
  const std::filesystem::path& scratch() const { return scratch_.path(); }
  const std::filesystem::path& program() const { return program_; }

  // Copies the .exe into `folder` (made when missing); the copy's path.
  static std::filesystem::path CopyProgram(const std::filesystem::path& folder);

  // Runs the .exe, expects exit code 0 and nothing on standard error; its standard output.
  std::string RunWindows(const std::vector<std::string>& args, const WindowsRun& run = {}) const;
  // The same, with standard error (nothing but lines of causes) and the exit code.
  ProgramResult RunWindowsWithCause(const std::vector<std::string>& args, const WindowsRun& run = {}) const;
  // Runs the Linux program in a UTF-8 locale in its folder; its standard output.
  std::string RunLinux(const std::vector<std::string>& args, RunOptions options = {}) const;

  // Runs each case on both sides and expects the same output and the same exported files.
  void Compare(const std::vector<Comparison>& cases, const WindowsRun& run = {},
               const RunOptions& linux_options = {}) const;

 private:
  TempDir windows_;
  TempDir linux_;
  TempDir scratch_;
  std::filesystem::path program_;
};

}  // namespace test_support
