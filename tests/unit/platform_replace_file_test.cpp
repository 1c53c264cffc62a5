// The atomic file writer under every chapter file: all new bytes or the old file, and no
// temporary file left beside the target.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "support/test_files.h"

namespace platform {
namespace {

using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

std::ptrdiff_t EntryCount(const std::filesystem::path& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

TEST(ReplaceFile, CreatesAFileWithExactlyTheBytes) {
  TempDir dir;
  const std::string bytes("line\r\n\0\xFF end", 12);
  ASSERT_TRUE(ReplaceFile(dir / "new.txt", bytes));
  EXPECT_EQ(ReadFile(dir / "new.txt"), bytes);
  EXPECT_EQ(EntryCount(dir.path()), 1);
}

TEST(ReplaceFile, ReplacesALongerFileWhollyAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "chapters.txt", std::string(5000, 'x'));
  ASSERT_TRUE(ReplaceFile(dir / "chapters.txt", "short"));
  EXPECT_EQ(ReadFile(dir / "chapters.txt"), "short");
  ASSERT_TRUE(ReplaceFile(dir / "chapters.txt", ""));
  EXPECT_EQ(ReadFile(dir / "chapters.txt"), "");
  EXPECT_EQ(EntryCount(dir.path()), 1);
}

TEST(ReplaceFile, MissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  EXPECT_FALSE(ReplaceFile(dir / "no such folder/chapters.txt", "bytes"));
  EXPECT_EQ(EntryCount(dir.path()), 0);
}

}  // namespace
}  // namespace platform
