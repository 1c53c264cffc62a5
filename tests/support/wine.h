// The cross-built Windows program under Wine: one prefix (the Windows system a run of tests
// shares), drive letters mapped to test folders, and runs of the .exe in a chosen locale,
// which gives Wine its ANSI and OEM code pages.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace test_support {

// The .exe the build was given (TESSELLA_WINDOWS_EXE), or empty.
std::filesystem::path WindowsProgram();
// The cross-built client library (TESSELLA_WINE_CLIENT_DLL), or empty.
std::filesystem::path WindowsClientLibrary();

// Text of one character set in another (iconv names); nullopt when a character of it is
// not in the target.
std::optional<std::string> ConvertText(const std::string& text, const std::string& from, const std::string& to);

// A Wine prefix prepared with scripts/wine-prefix: the one that ctest prepares for the
// run (ServiceFolder("wine"), left running) when it is there, otherwise one of this
// object's own, stopped and removed with it.
// Wine keeps the user locale's formats (the long time format among them) in the prefix's
// registry, which every program started in another locale rewrites: a test that checks
// such a format while other test processes run in other locales asks for a prefix of its own.
class WinePrefix {
 public:
  enum class Kind { kShared, kOwn };
  explicit WinePrefix(Kind kind = Kind::kShared);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // False when the prefix could not be prepared; `error()` says why.
  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  // The folder the prefix lives in (the Windows system below it in "prefix").
  const std::filesystem::path& folder() const { return dir_; }

  // Maps a drive letter ('d') to a Linux folder; `std::nullopt` removes the mapping.
  void MapDrive(char letter, const std::optional<std::filesystem::path>& folder) const;

  // A Linux path as the Windows program names it, on drive Z: ("Z:\tmp\...").
  static std::string WindowsPath(const std::filesystem::path& path);

  // Runs `exe` with `args` under LC_ALL=`locale` in `options.cwd`, with a time limit of a
  // minute (`options.env` adds to the prefix's environment). Wine reads the arguments in
  // the locale's character set and hands them to the program in the ANSI code page.
  ProgramResult Run(const std::filesystem::path& exe, const std::vector<std::string>& args, const std::string& locale,
                    const RunOptions& options = {}) const;

 private:
  std::filesystem::path dir_;
  bool own_ = false;
  bool ready_ = false;
  std::string error_;
  std::filesystem::path wine_;
  std::map<std::string, std::string> env_;
};

}  // namespace test_support
