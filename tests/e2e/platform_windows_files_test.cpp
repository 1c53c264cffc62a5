// The Windows platform layer's output-file replacement and whole-file read, run under
// Wine through the cross-built platform_probe.exe beside the .exe: the cases of the
// POSIX tests that Windows has.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "probe/hex.h"
#include "support/test_files.h"
#include "support/wine.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::TempDir;
using test_support::WinePrefix;
using test_support::WriteFile;

using probe::ToHex;

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A folder in which no file can be made or removed, while the files in it stay writable:
// without write permission for a user, and immutable for root, whom permissions do not
// stop. Unlocked again when the object goes.
class LockedFolder {
 public:
  explicit LockedFolder(fs::path folder) : folder_(std::move(folder)) { locked_ = SetImmutable(true); }
  ~LockedFolder() {
    if (locked_) SetImmutable(false);
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;
  bool locked() const { return locked_; }

 private:
  bool SetImmutable(bool on) const {
    if (!test_support::RunningAsRoot()) {
      fs::permissions(folder_, on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
      return true;
    }
    const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }

  fs::path folder_;
  bool locked_ = false;
};

// One Wine prefix for the whole suite: starting one takes most of its time.
class PlatformWindowsFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path exe = test_support::WindowsProgram();
    probe_ = exe.empty() ? fs::path() : exe.parent_path() / "platform_probe.exe";
    if (!probe_.empty() && fs::exists(probe_)) prefix_ = std::make_unique<WinePrefix>();
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  void SetUp() override {
    if (prefix_ == nullptr) {
      GTEST_SKIP() << "needs the cross-built .exe (TESSELLA_WINDOWS_EXE) with platform_probe.exe beside it";
    }
    ASSERT_TRUE(prefix_->ready()) << prefix_->error();
  }

  // The probe's one line of output, without its line end; its exit code must be 0.
  static std::string Probe(const std::vector<std::string>& args) {
    const test_support::ProgramResult result = prefix_->Run(probe_, args, "C.UTF-8");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string line = result.out;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  static inline fs::path probe_;
  static inline std::unique_ptr<WinePrefix> prefix_;
};

// The probe runs the Windows code: its paths are separated by "\".
TEST_F(PlatformWindowsFiles, ProbeRunsTheWindowsLayer) { EXPECT_EQ(Probe({"separator"}), "\\"); }

TEST_F(PlatformWindowsFiles, ReplaceFile) {
  const std::string bytes("line\r\n\0\xFF end", 12);
  const std::string old_content(5000, 'x');
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> set_up;  // given the case's folder
    const char* output;                           // the path written, below that folder
    std::string bytes;
    bool lock_folder;  // no file can be made in the folder
    bool replaced;
    std::string film_after;  // film.txt's bytes afterwards ("" with no film.txt: none)
    std::set<std::string> entries;
  };
  const auto film = [](const std::string& content) {
    return [content](const fs::path& dir) { WriteFile(dir / "film.txt", content); };
  };
  const auto nothing = [](const fs::path&) {};
  const auto read_only_film = [](const fs::path& dir) {
    WriteFile(dir / "film.txt", "precious");
    fs::permissions(dir / "film.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  const auto folder_film = [](const fs::path& dir) { fs::create_directory(dir / "film.txt"); };
  const std::set<std::string> just_film = {"film.txt"};
  const std::vector<Case> cases = {
      {"new file", nothing, "film.txt", bytes, false, true, bytes, just_film},
      {"existing file replaced whole", film(old_content), "film.txt", "short", false, true, "short", just_film},
      {"existing file emptied", film("old"), "film.txt", "", false, true, "", just_film},
      {"read-only file kept", read_only_film, "film.txt", "new", false, false, "precious", just_film},
      {"locked folder: existing file written in place", film(old_content), "film.txt", bytes, true, true, bytes,
       just_film},
      {"locked folder: new file refused", film("kept"), "new.txt", "new", true, false, "kept", just_film},
      {"missing folder", nothing, "no such folder\\film.txt", "new", false, false, "", {}},
      {"target is a folder", folder_film, "film.txt", "new", false, false, "", just_film},
  };
  std::vector<std::string> not_run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.set_up(dir.path());
    std::optional<LockedFolder> lock;
    if (c.lock_folder) {
      lock.emplace(dir.path());
      if (!lock->locked()) {
        not_run.emplace_back(c.name);
        continue;
      }
    }
    const std::string output = WinePrefix::WindowsPath(dir.path()) + "\\" + c.output;
    EXPECT_EQ(Probe({"replace", output, ToHex(c.bytes)}), c.replaced ? "replaced" : "refused");
    lock.reset();
    const fs::path film_path = dir.path() / "film.txt";
    if (fs::is_regular_file(film_path)) {
      EXPECT_EQ(ToHex(ReadFile(film_path)), ToHex(c.film_after));
    }
    EXPECT_EQ(Entries(dir.path()), c.entries) << "a temporary file left behind, or a file missing";
  }
  if (!not_run.empty()) {
    GTEST_SKIP() << not_run.size() << " cases need a folder root cannot write (the immutable flag, which needs "
                 << "CAP_LINUX_IMMUTABLE); the others passed";
  }
}

TEST_F(PlatformWindowsFiles, ReadWholeFile) {
  const std::string bytes("a\r\n\0\xFF", 5);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> set_up;  // makes "file" in the case's folder, or not
    const char* max_size;
    std::string result;
  };
  const auto file = [](const std::string& content) {
    return [content](const fs::path& dir) { WriteFile(dir / "file", content); };
  };
  const std::vector<Case> cases = {
      {"whole file", file(bytes), "100", "read " + ToHex(bytes)},
      {"exactly the bound", file(bytes), "5", "read " + ToHex(bytes)},
      {"empty file", file(""), "0", "read "},
      {"one byte over the bound", file(bytes), "4", "too-large"},
      {"missing file", [](const fs::path&) {}, "100", "cannot-open"},
      {"a folder", [](const fs::path& dir) { fs::create_directory(dir / "file"); }, "100", "cannot-open"},
      {"a FIFO, without blocking", [](const fs::path& dir) { test_support::MakeFifo(dir / "file"); }, "100",
       "cannot-open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.set_up(dir.path());
    EXPECT_EQ(Probe({"read", WinePrefix::WindowsPath(dir.path() / "file"), c.max_size}), c.result);
  }
}

}  // namespace
