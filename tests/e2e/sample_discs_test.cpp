// The committed sample discs (samples/BLURAY, samples/DVD) are exactly what
// tests/tools/make_sample_discs writes, so the demo's discs and the copies stay the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Every file below `folder` (its BLURAY and DVD folders) by its path relative to it.
std::map<std::string, std::string> DiscFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string disc : {"BLURAY", "DVD"}) {
    for (auto& [name, bytes] : test_support::FilesBelow(folder / disc))
      files[std::string(disc).append("/").append(name)] = std::move(bytes);
  }
  return files;
}

TEST(SampleDiscs, CommittedCopiesAreWhatTheToolWrites) {
  test_support::TempDir dir;
  test_support::RunOptions options;
  options.program = TESSELLA_SAMPLE_DISC_TOOL;
  const test_support::ProgramResult result = test_support::RunProgram({dir.path().string()}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;

  const std::map<std::string, std::string> written = DiscFiles(dir.path());
  const std::map<std::string, std::string> committed = DiscFiles(test_support::SourcePath("samples"));
  ASSERT_FALSE(written.empty());
  for (const auto& [name, bytes] : written) {
    const auto copy = committed.find(name);
    if (copy == committed.end()) {
      ADD_FAILURE() << "samples/" << name << " is missing";
    } else {
      EXPECT_TRUE(copy->second == bytes) << "samples/" << name << " differs from the tool's";
    }
  }
  for (const auto& entry : committed) EXPECT_EQ(written.count(entry.first), 1u) << "samples/" << entry.first;
}

// The sample DVD is one that established tools open (libdvdread through dvdxchap, from
// VIDEO_TS.IFO down to the title sets), and they read the same chapter starts as we do.
// The third title's last chapter is 1 s long: we print the notice in its place.
TEST(SampleDiscs, DvdxchapReadsTheSampleDvdAsWeDo) {
  const std::string disc = test_support::SourcePath("samples/DVD").string();
  for (int title = 1; title <= 3; ++title) {
    test_support::RunOptions options;
    options.program = "/usr/bin/dvdxchap";
    const test_support::ProgramResult theirs = test_support::RunProgram({"-t", std::to_string(title), disc}, options);
    ASSERT_EQ(theirs.exit_code, 0) << "dvdxchap (Debian package ogmtools) " << theirs.err;
    std::string starts;
    std::istringstream lines(theirs.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("CHAPTER", 0) == 0 && line.find("NAME=") == std::string::npos) {
        starts += line.substr(line.find('=') + 1) + "\r\n";
      }
    }
    std::string ours = test_support::RunCli({disc + "/VIDEO_TS", "VTS_01_0", std::to_string(title)});
    const std::string notice = "The last chapter is shorter than 2 seconds and was ignored.\r\n";
    if (title == 3) {
      ASSERT_EQ(ours.substr(ours.size() - notice.size()), notice);
      ours.resize(ours.size() - notice.size());
      starts.resize(starts.rfind("\r\n", starts.size() - 3) + 2);  // their last chapter
    }
    EXPECT_EQ(ours, starts) << "title " << title;
  }
}

}  // namespace
