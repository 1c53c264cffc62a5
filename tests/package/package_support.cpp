/*
 * Shared helpers for the package tests: a fixture that finds the .deb and the zip in the folder
 * TESSELLA_PACKAGE_DIR names, wrappers that run outside commands and unpack packages, folder
 * comparisons, and a sample run against a private database server. RunSampleCommands takes a
 * ProgramRunner, so the same commands can drive the built program (BuiltProgramOn) or a packaged
 * one. ExpectSameOutputs then compares two such SampleOutputs byte for byte. The SampleServer's
 * log table is counted before and after the named export.
 */
#include "package/package_support.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

#include "support/byte_comparison.h"
#include "support/test_files.h"

namespace package_test {

namespace fs = std::filesystem;

using test_support::ProgramResult;
using test_support::ReadFile;
using test_support::RunOptions;

// RunSampleCommands' with_login appends these, then "--mid=1", to each command that reads the
// database.
const std::vector<std::string> kDemoLogin = {"--user=demo", "--pass=demo"};

namespace {

// The files in `folder` whose names begin with `prefix` and end with `suffix`.
std::vector<fs::path> FilesNamed(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
  std::vector<fs::path> found;
  // directory_iterator does not descend into subfolders and gives no fixed order, so callers rely
  // only on how many files match.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The length check stops overlapping matches: with prefix "ab" and suffix "ba", "aba" starts
    // with one and ends with the other but is one character short. rfind(prefix, 0) only tests
    // position 0, so it works as a starts-with test.
    if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.push_back(entry.path());
    }
  }
  return found;
}

}  // namespace

void PackageTest::SetUp() {
  const char* dir = std::getenv("TESSELLA_PACKAGE_DIR");
  // An empty value counts as unset, so the test is skipped rather than failed.
  if (dir == nullptr || *dir == '\0') {
    GTEST_SKIP() << "no packages to check (TESSELLA_PACKAGE_DIR is not set; scripts/test package sets it)";
  }
  ASSERT_TRUE(fs::is_directory(dir)) << "TESSELLA_PACKAGE_DIR is not a folder: " << dir;
  const std::vector<fs::path> debs = FilesNamed(dir, "tessellapilotcli_", "_amd64.deb");
  const std::vector<fs::path> zips = FilesNamed(dir, "tessellaPilotCLI-", "-windows-x64.zip");
  // Each count must be exactly one, and checking this first keeps [0] from indexing an empty
  // vector.
  ASSERT_TRUE(debs.size() == 1 && zips.size() == 1) << "expected one .deb and one zip in " << dir;
  packages_ = {debs[0], zips[0]};
}

std::string ReleaseVersion() { return TESSELLA_VERSION; }

ProgramResult RunCommand(const std::vector<std::string>& command, const RunOptions& options) {
  // This is a copy, so program can be set without touching the caller's options. An empty command
  // throws std::out_of_range from at(0), which the catch below does not take.
  RunOptions run = options;
  run.program = command.at(0);
  try {
    return test_support::RunProgram({command.begin() + 1, command.end()}, run);
  } catch (const std::runtime_error& error) {
    // The test is marked failed but keeps running, with a value-initialised ProgramResult standing
    // in for the output.
    ADD_FAILURE() << command[0] << ": " << error.what();
    return {};
  }
}

void Unpack(const fs::path& package, const fs::path& into) {
  fs::create_directories(into);
  ProgramResult result;
  // Anything not ending in ".deb" is treated as a zip. cmake's tar extracts into its working
  // folder, so cwd is set to `into`, while dpkg-deb takes the target as an argument.
  if (package.extension() == ".deb") {
    result = RunCommand({"/usr/bin/dpkg-deb", "-x", package.string(), into.string()});
  } else {
    RunOptions in_folder;
    in_folder.cwd = into;
    result = RunCommand({TESSELLA_CMAKE_COMMAND, "-E", "tar", "xf", package.string()}, in_folder);
  }
  EXPECT_EQ(result.exit_code, 0) << "unpacking " << package << ": " << result.err;
}

bool TreeHolds(const fs::path& folder, const std::string& bytes) {
  // Each file's whole content is searched as a plain substring, and the search stops at the first
  // file that holds the bytes.
  for (const auto& [name, content] : test_support::FilesBelow(folder)) {
    if (content.find(bytes) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult SameTree(const fs::path& expected, const fs::path& actual) {
  if (!fs::is_directory(actual)) return ::testing::AssertionFailure() << "no folder " << actual;
  const std::map<std::string, std::string> want = test_support::FilesBelow(expected);
  const std::map<std::string, std::string> got = test_support::FilesBelow(actual);
  // The first pass finds files missing from or different in `actual`, and the second finds files
  // only `actual` has. Map order decides which one the failure names.
  for (const auto& [name, bytes] : want) {
    const auto found = got.find(name);
    if (found == got.end()) return ::testing::AssertionFailure() << "missing " << actual / name;
    if (found->second != bytes)
      return ::testing::AssertionFailure() << actual / name << " differs from " << expected / name;
  }
  for (const auto& [name, bytes] : got) {
    if (want.count(name) == 0) return ::testing::AssertionFailure() << "extra " << actual / name;
  }
  return ::testing::AssertionSuccess();
}

SampleServer::SampleServer() {
  // Each SampleServer loads the sample SQL once, as root, when it is constructed.
  test_support::RootQuery(server_.folder(), ReadFile(test_support::SourcePath("samples/chapter_database.sql")));
}

int SampleServer::LogRows() const {
  // at() throws if the query returns no row, and stoi throws if the cell is not a number.
  return std::stoi(test_support::RootQuery(server_.folder(), "SELECT COUNT(*) FROM logs").at(0).at(0));
}

SampleOutputs RunSampleCommands(const ProgramRunner& run, const fs::path& samples, const fs::path& folder,
                                const SampleServer& server) {
  fs::create_directories(folder);
  const std::string bdmv = (samples / "BLURAY" / "BDMV").string();
  const std::string video_ts = (samples / "DVD" / "VIDEO_TS").string();
  // Each command runs with `folder` as its working folder, so --xml=film writes film.xml and
  // --ogg=title writes title.txt there, where ReadFile picks them up.
  auto printed = [&](std::vector<std::string> args) {
    const ProgramResult result = run(args, folder);
    EXPECT_EQ(result.exit_code, 0) << args.at(0) << ": " << result.err;
    test_support::ExpectOnlyCauseLines(result.err);
    return result.out;
  };
  auto with_login = [](std::vector<std::string> args) {
    args.insert(args.end(), kDemoLogin.begin(), kDemoLogin.end());
    args.emplace_back("--mid=1");
    return args;
  };
  SampleOutputs outputs;
  outputs.bluray_listing = printed({bdmv});
  outputs.dvd_listing = printed({video_ts});
  printed({bdmv, "00800", "--xml=film"});
  outputs.xml_export = ReadFile(folder / "film.xml");
  printed({video_ts, "VTS_01_0", "1", "--ogg=title"});
  outputs.ogg_export = ReadFile(folder / "title.txt");
  outputs.movie = printed(with_login({}));
  // The count is taken just before the named export, so rows from earlier commands are left out: 5
  // rows before and 6 after give 1.
  const int logs = server.LogRows();
  printed(with_login({bdmv, "00800", "--ogg=named"}));
  outputs.named_export = ReadFile(folder / "named.txt");
  outputs.named_log_rows = server.LogRows() - logs;
  return outputs;
}

void ExpectSameOutputs(const SampleOutputs& built, const SampleOutputs& other) {
  // Only the built program's movie is checked for a chapter line. The other program's movie then
  // has to match it byte for byte, and only the other's named_log_rows is checked.
  EXPECT_TRUE(ShowsAMovie(built.movie)) << "the built program shows no movie: " << built.movie;
  EXPECT_TRUE(test_support::SameBytes(built.bluray_listing, other.bluray_listing)) << "Blu-ray listing";
  EXPECT_TRUE(test_support::SameBytes(built.dvd_listing, other.dvd_listing)) << "DVD listing";
  EXPECT_TRUE(test_support::SameBytes(built.xml_export, other.xml_export)) << "XML export";
  EXPECT_TRUE(test_support::SameBytes(built.ogg_export, other.ogg_export)) << "OGG export";
  EXPECT_TRUE(test_support::SameBytes(built.movie, other.movie)) << "movie information";
  EXPECT_TRUE(test_support::SameBytes(built.named_export, other.named_export)) << "named export";
  EXPECT_EQ(other.named_log_rows, 1) << "log rows of the named export";
}

bool ShowsAMovie(const std::string& printed) {
  // Matches "chapters: " only at the start of the output or at the start of a later line, never in
  // the middle of a line.
  return printed.rfind("chapters: ", 0) == 0 || printed.find("\nchapters: ") != std::string::npos;
}

ProgramRunner BuiltProgramOn(const SampleServer& server) {
  // The init-capture stores its own copy of socket()'s value. MYSQL_UNIX_PORT points the program's
  // client library at the private server.
  return [socket = server.server().socket()](const std::vector<std::string>& args, const fs::path& cwd) {
    RunOptions options;
    options.cwd = cwd;
    options.env.emplace("MYSQL_UNIX_PORT", socket);
    return test_support::RunProgram(args, options);
  };
}

}  // namespace package_test
