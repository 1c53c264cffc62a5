// The atomic file writer under every chapter file: all new bytes or the old file, and no
// temporary file left beside the target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_files.h"

namespace platform {
namespace {

using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

namespace fs = std::filesystem;

constexpr unsigned kNobody = 65534;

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

// In a world-writable sticky folder a symbolic link of another user is not followed,
// wherever it stands in the output path: as the file itself or as a folder on the way.
TEST(ReplaceFile, ForeignLinksInAStickyFolderAreFollowedNowhereOnThePath) {
  if (!test_support::RunningAsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  struct Case {
    const char* link;    // below the sticky folder "shared"
    const char* target;  // of the link
    bool foreign;        // the link belongs to nobody
    const char* output;  // the path written, below the test folder
    bool written;
  };
  const std::vector<Case> cases = {
      {"film.txt", "../victim/film.txt", true, "shared/film.txt", false},
      {"out", "../victim", true, "shared/out/film.txt", false},
      {"out", "../victim", true, "shared/out/./film.txt", false},
      {"deep", "../victim", true, "shared/deep/../victim/film.txt", false},
      // The user's own link leads through a foreign one.
      {"mine", "chain", false, "shared/mine/film.txt", false},
      // Controls: the user's own link, and a foreign link outside the sticky folder.
      {"own", "../victim", false, "shared/own/film.txt", true},
      {"../open/out", "../victim", true, "open/out/film.txt", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "shared");
    fs::create_directories(dir.path() / "open");
    fs::create_directories(dir.path() / "victim");
    fs::permissions(dir.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    WriteFile(dir.path() / "victim/film.txt", "precious");
    fs::create_symlink("../victim", dir.path() / "shared/chain");
    ASSERT_TRUE(test_support::SetLinkOwner(dir.path() / "shared/chain", kNobody, kNobody));
    const fs::path link = dir.path() / "shared" / c.link;
    fs::create_symlink(c.target, link);
    if (c.foreign) {
      ASSERT_TRUE(test_support::SetLinkOwner(link, kNobody, kNobody));
    }
    EXPECT_EQ(ReplaceFile(dir / c.output, "new"), c.written) << c.output;
    EXPECT_EQ(ReadFile(dir.path() / "victim/film.txt"), c.written ? "new" : "precious") << c.output;
  }
}

// A replaced file keeps its permission bits and, where allowed, its owner, but never
// setuid, setgid or sticky: whoever made the old file could have set them to be handed
// the rights of the user who writes it.
TEST(ReplaceFile, ReplacedFileLosesSetIdAndStickyBits) {
  const mode_t modes[] = {04777, 02777, 01777, 06755};
  for (const mode_t mode : modes) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
    const std::string file = dir / "film.txt";
    WriteFile(file, "planted");
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    const bool foreign = test_support::RunningAsRoot();
    if (foreign) {
      ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_TRUE(ReplaceFile(file, "new")) << std::oct << mode;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & 0777) << std::oct << mode;
    if (foreign) {
      EXPECT_EQ(st.st_uid, kNobody);
    }
    EXPECT_EQ(ReadFile(file), "new");
  }
}

}  // namespace
}  // namespace platform
