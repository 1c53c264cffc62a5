// The committed sample discs (samples/BLURAY, samples/DVD) are exactly what
// tests/tools/make_sample_discs writes, so the demo's discs and the copies stay the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Every file below `folder` (its BLURAY and DVD folders) by its path relative to it.
std::map<std::string, std::string> DiscFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const char* disc : {"BLURAY", "DVD"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder / disc)) {
      if (entry.is_regular_file()) {
        files[fs::relative(entry.path(), folder).generic_string()] = test_support::ReadFile(entry.path());
      }
    }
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

}  // namespace
