/*
 * Runs the Windows build under a Wine prefix and the Linux build on the same case, then compares
 * their standard output and exported files. One prefix per process, made on first use, serves
 * every WindowsBench and WindowsSetupError. Before the outputs are compared, Normalised blanks out
 * exception addresses and folder names and turns backslashes into slashes on quoted lines. Export
 * builds a case that writes one export file under the same name on both sides.
 */
#include "support/windows_bench.h"

#include <regex>

namespace test_support {

namespace fs = std::filesystem;

namespace {

const WinePrefix& ProcessPrefix() {
  // A function-local static is built once, on the first call, even when several threads call at
  // once.
  static const WinePrefix prefix;
  return prefix;
}

}  // namespace

std::string WindowsSetupError() {
  const WinePrefix& prefix = ProcessPrefix();
  if (!prefix.ready()) return "Wine: " + prefix.error();
  const WindowsDiscs& discs = SharedWindowsDiscs(prefix);
  // An empty string means both the prefix and the disc folders are ready.
  return discs.error.empty() ? std::string() : "disc folders: " + discs.error;
}

Comparison Export(const std::string& name, const std::string& option, std::vector<std::string> windows_args,
                  std::vector<std::string> linux_args) {
  windows_args.push_back("--" + option + "=" + name);
  linux_args.push_back("--" + option + "=" + name);
  // For example, name "list" with option "xml" adds --xml=list to both argument lists and expects
  // list.xml on each side; any other option expects a .txt file.
  const std::string file = name + (option == "xml" ? ".xml" : ".txt");
  return {name, std::move(windows_args), std::move(linux_args), {{file, file}}};
}

std::string Normalised(const std::string& out, const std::string& folder) {
  static const std::regex address("exception at [0-9A-F]{8}:");
  std::string text = std::regex_replace(out, address, "exception at ADDRESS:");
  std::string result;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    // Only lines holding a double quote have folders replaced and backslashes turned, e.g.
    // "C:\d\x" with folder C:\d becomes "<folder>/x".
    if (line.find('"') != std::string::npos) {
      // An empty folder is skipped because it would match everywhere; after each replacement the
      // search resumes 8 characters on, the length of <folder>.
      for (size_t found = folder.empty() ? std::string::npos : line.find(folder); found != std::string::npos;
           found = line.find(folder, found + 8)) {
        line.replace(found, folder.size(), "<folder>");
      }
      for (char& c : line) {
        if (c == '\\') c = '/';
      }
    }
    result += line;
    at = end;
  }
  return result;
}

// program_ is built from scratch_, so scratch_ must be constructed first, which the members'
// declaration order decides.
WindowsBench::WindowsBench() : program_(CopyProgram(scratch_.path() / "prog")) {}

const WinePrefix& WindowsBench::prefix() const { return ProcessPrefix(); }

const WindowsDiscs& WindowsBench::discs() const { return SharedWindowsDiscs(ProcessPrefix()); }

fs::path WindowsBench::CopyProgram(const fs::path& folder) {
  fs::create_directories(folder);
  fs::path copy = folder / "tessellaPilotCLI.exe";
  fs::copy_file(WindowsProgram(), copy, fs::copy_options::overwrite_existing);
  return copy;
}

ProgramResult WindowsBench::RunWindowsWithCause(const std::vector<std::string>& args, const WindowsRun& run) const {
  RunOptions options;
  options.cwd = run.cwd.empty() ? windows_folder() : run.cwd;
  options.env = run.env;
  const WinePrefix& in = run.prefix != nullptr ? *run.prefix : prefix();
  ProgramResult result = in.Run(run.program.empty() ? program_ : run.program, args, run.locale, options);
  EXPECT_EQ(result.exit_code, 0) << "(124: timed out)";
  ExpectOnlyCauseLines(result.err);
  if (!run.cause_start.empty()) {
    const std::string start = "tessellaPilotCLI: " + run.cause_start;
    EXPECT_EQ(result.err.substr(0, start.size()), start);
    // The first CR LF must be the last two bytes, so the cause is a single line.
    EXPECT_EQ(result.err.find("\r\n"), result.err.size() - 2) << "one line: " << result.err;
  }
  return result;
}

std::string WindowsBench::RunWindows(const std::vector<std::string>& args, const WindowsRun& run) const {
  return RunWindowsWithCause(args, run).out;
}

std::string WindowsBench::RunLinux(const std::vector<std::string>& args, RunOptions options) const {
  if (options.cwd.empty()) options.cwd = linux_folder();
  // emplace keeps an LC_ALL already given in the options.
  options.env.emplace("LC_ALL", "C.UTF-8");
  return RunProgram(args, options).out;
}

void WindowsBench::Compare(const std::vector<Comparison>& cases, const WindowsRun& run,
                           const RunOptions& linux_options) const {
  const fs::path windows_cwd = run.cwd.empty() ? windows_folder() : run.cwd;
  const fs::path linux_cwd = linux_options.cwd.empty() ? linux_folder() : linux_options.cwd;
  for (const Comparison& c : cases) {
    SCOPED_TRACE("case " + c.name);
    const std::string on_windows = RunWindows(c.windows_args, run);
    const std::string on_linux = RunLinux(c.linux_args, linux_options);
    const bool exports = !c.files.empty();
    // Without any_outcome, a listing case must print something and an export case must print
    // nothing.
    if (!c.any_outcome && !exports) {
      EXPECT_NE(on_linux, "") << "the Linux program listed nothing to compare";
    } else if (!c.any_outcome) {
      EXPECT_EQ(on_linux, "") << "the Linux program's export printed something";
    }
    const std::string windows_folder_arg = c.windows_args.empty() ? "" : c.windows_args[0];
    const std::string linux_folder_arg = c.linux_args.empty() ? "" : c.linux_args[0];
    // Each side's first argument is taken as the folder to blank out of that side's own output.
    EXPECT_TRUE(SameBytes(Normalised(on_linux, linux_folder_arg), Normalised(on_windows, windows_folder_arg)))
        << "stdout of the .exe (actual) against the Linux program's (expected)";
    for (const ExportedFile& file : c.files) {
      const fs::path windows_file = windows_cwd / file.on_windows;
      const fs::path linux_file = linux_cwd / file.on_linux;
      const bool on_both = fs::exists(windows_file) && fs::exists(linux_file);
      // When the outcome is fixed or the Linux program printed nothing, both files must exist;
      // otherwise only their presence must agree, and their bytes are compared when both are
      // there.
      if (!c.any_outcome || on_linux.empty()) {
        EXPECT_TRUE(fs::exists(linux_file)) << "the Linux program wrote no " << linux_file;
        EXPECT_TRUE(fs::exists(windows_file)) << "the .exe wrote no " << windows_file;
      } else {
        EXPECT_EQ(fs::exists(windows_file), fs::exists(linux_file)) << windows_file << " and " << linux_file;
      }
      if (on_both) {
        EXPECT_TRUE(SameBytes(ReadFile(linux_file), ReadFile(windows_file)))
            << windows_file << " (actual) against the Linux program's " << linux_file << " (expected)";
      }
    }
  }
}

}  // namespace test_support
