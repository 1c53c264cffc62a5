// The atomic file writer under every chapter file: all new bytes or the old file, and no
// temporary file left beside the target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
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

// A refusal says why in plain words, for standard error, and leaves nothing behind.
TEST(ReplaceFile, RefusalsSayWhy) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink("folder", dir.path() / "to-folder");
  test_support::MakeFifo(dir.path() / "fifo");
  const std::string base = dir.path().string();
  struct Case {
    std::string path;  // below the test folder
    std::string failure;
  };
  std::vector<Case> cases = {
      {"missing/film.txt",
       "cannot write \"" + base + "/missing/film.txt\": No such file or directory (at " + base + "/missing)"},
      {"fifo/film.txt", "cannot write \"" + base + "/fifo/film.txt\": Not a directory (at " + base + "/fifo)"},
      {"folder", "\"" + base + "/folder\" is a folder"},
      {"to-folder", "\"" + base + "/to-folder\" leads to the folder \"" + base + "/folder\""},
      {"fifo", "\"" + base + "/fifo\" is a file system entry that is no regular file"},
  };
  if (test_support::RunningAsRoot()) {
    fs::create_directory(dir.path() / "shared");
    fs::permissions(dir.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink("../folder", dir.path() / "shared/out");
    ASSERT_TRUE(test_support::SetLinkOwner(dir.path() / "shared/out", kNobody, kNobody));
    cases.push_back({"shared/out/film.txt", "cannot write \"" + base + "/shared/out/film.txt\": the link " + base +
                                                "/shared/out in the shared sticky folder " + base +
                                                "/shared belongs to another user"});
  }
  for (const Case& c : cases) {
    const ReplaceResult result = ReplaceFile(dir / c.path, "new");
    EXPECT_FALSE(result.replaced) << c.path;
    EXPECT_EQ(result.failure, c.failure) << c.path;
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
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
    EXPECT_EQ(ReplaceFile(dir / c.output, "new").replaced, c.written) << c.output;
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

// Another user swaps a folder of theirs in a shared sticky folder with a link of theirs to
// a folder of ours (renameat2 RENAME_EXCHANGE), over and over, while files are written
// into their folder: the link rule must hold for the whole write, not only when the path
// is looked at, so nothing lands in our folder and no temporary file stays anywhere.
TEST(ReplaceFile, AFolderSwappedForALinkMidWayRedirectsNothing) {
  if (!test_support::RunningAsRoot()) GTEST_SKIP() << "the other user's folder and link need root";
  TempDir dir;
  const fs::path shared = dir.path() / "shared";
  const fs::path victim = dir.path() / "victim";
  const fs::path folder = shared / "out";
  const fs::path link = shared / "link";
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  fs::create_directory(victim);
  fs::permissions(victim, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(folder);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  fs::create_symlink("../victim", link);
  ASSERT_TRUE(test_support::SetLinkOwner(link, kNobody, kNobody));

  // The writer and the swapper on a processor each where there are two: taking turns on
  // one, a swap would rarely fall between a check of the path and its use.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<std::size_t> processors;
  for (std::size_t cpu = 0; cpu < static_cast<std::size_t>(CPU_SETSIZE) && processors.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  }
  const auto pin = [&](std::size_t which) {
    if (processors.size() < 2) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processors[which], &one);
    sched_setaffinity(0, sizeof one, &one);
  };
  pin(0);
  std::atomic<bool> stop{false};
  std::atomic<bool> became_nobody{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    pin(1);
    // The raw system calls change the calling thread's identity alone: the swaps are
    // nobody's, the writes stay root's.
    if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, kNobody, kNobody, kNobody) != 0 ||
        syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0) {
      return;
    }
    became_nobody = true;
    while (!stop) {
      if (renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  constexpr int kRuns = 1000;
  int written = 0;
  int redirected = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Refused whenever the walk meets the link; written into the other user's folder, under
    // whichever name it then has, whenever it meets the folder.
    if (ReplaceFile((folder / "film.txt").string(), "new").replaced) ++written;
    if (fs::exists(victim / "film.txt")) {
      ++redirected;
      fs::remove(victim / "film.txt");
    }
  }
  stop = true;
  swapper.join();
  sched_setaffinity(0, sizeof allowed, &allowed);
  ASSERT_TRUE(became_nobody);
  std::vector<std::string> temporary;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.path().extension() == ".tmp") temporary.push_back(entry.path().string());
  }
  const std::string figures = std::to_string(redirected) + " of " + std::to_string(kRuns) + " redirected, " +
                              std::to_string(written) + " written, " + std::to_string(temporary.size()) +
                              " temporary files left, " + std::to_string(swaps) + " swaps";
  RecordProperty("figures", figures);
  EXPECT_GT(swaps, 0) << figures;
  EXPECT_EQ(redirected, 0) << figures;
  EXPECT_TRUE(temporary.empty()) << figures;
}

}  // namespace
}  // namespace platform
