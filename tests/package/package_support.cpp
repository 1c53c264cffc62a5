#include "package/package_support.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "support/byte_comparison.h"
#include "support/test_files.h"

namespace package_test {

namespace fs = std::filesystem;

using test_support::ProgramResult;
using test_support::ReadFile;
using test_support::RunOptions;

const std::vector<std::string> kDemoLogin = {"--user=demo", "--pass=demo"};

namespace {

// The files in `folder` whose names begin with `prefix` and end with `suffix`.
std::vector<fs::path> FilesNamed(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// The regular files below `folder`, by their path relative to it.
std::vector<fs::path> RelativeFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The packages in the folder TESSELLA_PACKAGE_DIR names, or why there are none.
Packages FindPackages(std::string& why) {
  const char* dir = std::getenv("TESSELLA_PACKAGE_DIR");
  if (dir == nullptr || *dir == '\0') {
    why = "no packages to check (TESSELLA_PACKAGE_DIR is not set; scripts/test package sets it)";
    return {};
  }
  if (!fs::is_directory(dir)) {
    why = std::string("TESSELLA_PACKAGE_DIR is not a folder: ") + dir;
    return {};
  }
  const std::vector<fs::path> debs = FilesNamed(dir, "tessellapilotcli_", "_amd64.deb");
  const std::vector<fs::path> zips = FilesNamed(dir, "tessellaPilotCLI-", "-windows-x64.zip");
  if (debs.size() != 1 || zips.size() != 1) {
    why = std::string("expected one .deb and one zip in ") + dir;
    return {};
  }
  why.clear();
  return {debs[0], zips[0]};
}

}  // namespace

std::string WhyNoPackages() {
  std::string why;
  FindPackages(why);
  return why;
}

bool PackagesNamed() {
  const char* dir = std::getenv("TESSELLA_PACKAGE_DIR");
  return dir != nullptr && *dir != '\0';
}

Packages PackagesUnderTest() {
  std::string why;
  return FindPackages(why);
}

std::string ReleaseVersion() { return TESSELLA_VERSION; }

ProgramResult RunCommand(const std::vector<std::string>& command, const RunOptions& options) {
  RunOptions run = options;
  run.program = command.at(0);
  try {
    return test_support::RunProgram({command.begin() + 1, command.end()}, run);
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << command[0] << ": " << error.what();
    return {};
  }
}

void Unpack(const fs::path& package, const fs::path& into) {
  fs::create_directories(into);
  ProgramResult result;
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
  for (const fs::path& file : RelativeFiles(folder)) {
    if (ReadFile(folder / file).find(bytes) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult SameTree(const fs::path& expected, const fs::path& actual) {
  if (!fs::is_directory(actual)) return ::testing::AssertionFailure() << "no folder " << actual;
  const std::vector<fs::path> want = RelativeFiles(expected);
  const std::vector<fs::path> got = RelativeFiles(actual);
  for (const fs::path& file : want) {
    if (!std::binary_search(got.begin(), got.end(), file))
      return ::testing::AssertionFailure() << "missing " << actual / file;
    if (ReadFile(expected / file) != ReadFile(actual / file)) {
      return ::testing::AssertionFailure() << actual / file << " differs from " << expected / file;
    }
  }
  for (const fs::path& file : got) {
    if (!std::binary_search(want.begin(), want.end(), file))
      return ::testing::AssertionFailure() << "extra " << actual / file;
  }
  return ::testing::AssertionSuccess();
}

SampleServer::SampleServer() {
  RunOptions options;
  options.program = test_support::SourcePath("scripts/private-mariadb");
  const ProgramResult loaded = test_support::RunProgram(
      {"load", server_.folder(), test_support::SourcePath("samples/chapter_database.sql").string()}, options);
  if (loaded.exit_code != 0) throw std::runtime_error("the sample chapter database did not load: " + loaded.err);
}

int SampleServer::LogRows() const {
  return std::stoi(test_support::RootQuery(server_.folder(), "SELECT COUNT(*) FROM logs").at(0).at(0));
}

SampleOutputs RunSampleCommands(const ProgramRunner& run, const fs::path& samples, const fs::path& folder,
                                const SampleServer& server) {
  fs::create_directories(folder);
  const std::string bdmv = (samples / "BLURAY" / "BDMV").string();
  const std::string video_ts = (samples / "DVD" / "VIDEO_TS").string();
  auto printed = [&](std::vector<std::string> args) {
    const ProgramResult result = run(args, folder);
    EXPECT_EQ(result.exit_code, 0) << args.at(0) << ": " << result.err;
    EXPECT_EQ(result.err, "") << args.at(0);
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
  const int logs = server.LogRows();
  printed(with_login({bdmv, "00800", "--ogg=named"}));
  outputs.named_export = ReadFile(folder / "named.txt");
  outputs.named_log_rows = server.LogRows() - logs;
  return outputs;
}

bool ShowsAMovie(const std::string& printed) {
  return printed.rfind("chapters: ", 0) == 0 || printed.find("\nchapters: ") != std::string::npos;
}

ProgramRunner BuiltProgramOn(const SampleServer& server) {
  return [socket = server.server().socket()](const std::vector<std::string>& args, const fs::path& cwd) {
    RunOptions options;
    options.cwd = cwd;
    options.env.emplace("MYSQL_UNIX_PORT", socket);
    return test_support::RunProgram(args, options);
  };
}

}  // namespace package_test
