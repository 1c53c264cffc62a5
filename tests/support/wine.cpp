/*
 * Prepares Wine prefixes through scripts/wine-prefix and runs Windows executables in them, plus an
 * iconv text conversion. The constructor takes the shared service folder only when it is asked for
 * and marked ready; otherwise it makes its own folder. It then starts the prefix, reads its
 * environment as NAME=value lines and finds wine64 on that PATH, and only then is the prefix
 * ready. Run merges that environment into each call, sets LC_ALL and wraps wine64 in timeout. The
 * destructor stops and removes only a prefix it made itself.
 */
#include "support/wine.h"

#include <iconv.h>

#include <cstdlib>
#include <sstream>

#include "support/database.h"
#include "support/test_files.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

ProgramResult RunPrefixScript(const std::string& action, const fs::path& dir) {
  RunOptions script;
  script.program = SourcePath("scripts/wine-prefix");
  return RunProgram({action, dir.string()}, script);
}

}  // namespace

fs::path WindowsProgram() { return fs::path(TESSELLA_WINDOWS_EXE); }

fs::path WindowsClientLibrary() { return fs::path(Environment("TESSELLA_WINE_CLIENT_DLL")); }

std::optional<std::string> ConvertText(const std::string& text, const std::string& from, const std::string& to) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  // iconv_open gives (iconv_t)-1 when either character-set name is unknown.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;  // NOLINT(performance-no-int-to-ptr): iconv's value
  // Up to 4 output bytes per input byte plus 8; the buffer never grows, so an overflow makes iconv
  // fail and the result is nullopt.
  std::string out(text.size() * 4 + 8, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  // The second call, with no input, flushes any shift state; both calls must succeed.
  const bool converted = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1) &&
                         iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!converted) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

WinePrefix::WinePrefix(Kind kind) {
  const std::string shared = ServiceFolder("wine");
  const std::string given = kind == Kind::kShared && fs::exists(shared + "/ready") ? shared : std::string();
  if (given.empty()) {
    // mkdtemp fills in the X's in place, so pattern then holds the new folder's name.
    char pattern[] = "/tmp/tpwine.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      error_ = "cannot make a folder for the Wine prefix";
      return;
    }
    dir_ = pattern;
    // Set before start, so the destructor stops and removes this folder even when start fails.
    own_ = true;
  } else {
    dir_ = given;
  }
  const ProgramResult started = RunPrefixScript("start", dir_);
  if (started.exit_code != 0) {
    error_ = "scripts/wine-prefix start failed: " + started.err;
    return;
  }
  std::istringstream lines(RunPrefixScript("env", dir_).out);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    // Lines without '=' are skipped; the value is everything after the first '=', so it may itself
    // contain '='.
    if (equals != std::string::npos) env_.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  // An absent PATH reads as empty, so wine64 is not found and the prefix is not ready.
  std::istringstream path(env_["PATH"]);
  for (std::string folder; std::getline(path, folder, ':');) {
    if (fs::exists(fs::path(folder) / "wine64")) {
      wine_ = fs::path(folder) / "wine64";
      break;
    }
  }
  ready_ = !wine_.empty();
  if (!ready_) error_ = "wine64 is not on the prefix's PATH";
}

WinePrefix::~WinePrefix() {
  // A shared prefix is left running for the run's other test processes.
  if (!own_) return;
  RunPrefixScript("stop", dir_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void WinePrefix::MapDrive(char letter, const std::optional<fs::path>& folder) const {
  // The link is dosdevices/"d:" for letter 'd'.
  const fs::path link = dir_ / "prefix/dosdevices" / std::string(1, letter).append(":");
  std::error_code ignored;
  // Errors are ignored so that removing a missing link is harmless; an existing mapping is
  // replaced.
  fs::remove(link, ignored);
  if (folder) fs::create_directory_symlink(*folder, link);
}

std::string WinePrefix::WindowsPath(const fs::path& path) {
  // "/tmp/x" becomes "Z:\tmp\x".
  std::string text = "Z:" + path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

ProgramResult WinePrefix::Run(const fs::path& exe, const std::vector<std::string>& args, const std::string& locale,
                              const RunOptions& options) const {
  RunOptions run = options;
  run.program = "/usr/bin/timeout";
  // emplace keeps existing keys, so options.env wins over the prefix's values, while LC_ALL is
  // always the given locale.
  for (const auto& [name, value] : env_) run.env.emplace(name, value);
  run.env["LC_ALL"] = locale;
  // timeout sends SIGTERM after 60 s and SIGKILL 5 s later if wine64 is still running.
  std::vector<std::string> wine_args{"-k", "5", "60", wine_.string(), exe.string()};
  wine_args.insert(wine_args.end(), args.begin(), args.end());
  return RunProgram(wine_args, run);
}

}  // namespace test_support
