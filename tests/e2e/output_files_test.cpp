// How an export treats the file it writes, as a user meets it: the built program exports
// a playlist's chapters over files, links and folders of every kind in a temporary
// folder, and what is left there is checked (content, mode, links, no temporary file).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/mpls_builder.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::RunOptions;
using test_support::TempDir;
using test_support::WriteFile;

constexpr unsigned kNobody = 65534;
const char kSetpriv[] = "/usr/bin/setpriv";

class OutputFiles : public testing::Test {
 protected:
  void SetUp() override {
    fixtures::MplsPlaylist playlist;
    playlist.items.push_back({fixtures::Ticks(0), fixtures::Ticks(600)});
    playlist.marks = {fixtures::EntryMark(0, 0), fixtures::EntryMark(0, fixtures::Ticks(300))};
    fixtures::WriteMpls(dir_.path() / "DISC/BDMV/PLAYLIST/00001.mpls", playlist);
    fs::create_directory(out_);
    // Anyone may use the disc and the test folder; the unprivileged runs need that.
    fs::permissions(dir_.path(), fs::perms::all);
  }

  // Exports the chapters to `name` + ".txt" (relative names below the output folder) and
  // returns what the program printed; `cause` is the reason expected on standard error.
  std::string Export(const std::string& name, bool unprivileged = false, const std::string& cause = "") {
    std::vector<std::string> args{dir_ / "DISC/BDMV", "00001", "--ogg=" + name};
    RunOptions options;
    options.cwd = out_;
    options.cause = cause;
    if (unprivileged && test_support::RunningAsRoot()) {
      // Root may write any file; the user whose rights are checked is nobody, who runs a
      // copy of the program in the test folder (the build folder may be closed to them).
      const fs::path bin = dir_.path() / "bin";
      if (!fs::exists(bin)) {
        fs::create_directory(bin);
        test_support::CopyProgramTo(bin, false);
      }
      args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                 (bin / test_support::BuiltProgram().filename()).string()});
      options.program = kSetpriv;
    }
    return test_support::RunCli(args, options);
  }

  // The entries of a folder, to see that no temporary file stays behind.
  static std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }

  static fs::perms Mode(const fs::path& path) { return fs::status(path).permissions(); }

  // The chapter text of the test playlist.
  const std::string kChapters =
      "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=\r\nCHAPTER01=00:05:00.000\r\nCHAPTER01NAME=\r\n";

  TempDir dir_;
  const fs::path out_ = dir_.path() / "out";
};

TEST_F(OutputFiles, ReplacedFileKeepsItsMode) {
  WriteFile(out_ / "film.txt", "old content, longer than the new one ........................................");
  fs::permissions(out_ / "film.txt", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Export("film"), "");
  EXPECT_EQ(ReadFile(out_ / "film.txt"), kChapters);
  EXPECT_EQ(Mode(out_ / "film.txt"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(out_), std::set<std::string>{"film.txt"});
}

TEST_F(OutputFiles, OwnLinkIsWrittenThrough) {
  WriteFile(out_ / "real.txt", "old");
  fs::create_symlink("real.txt", out_ / "link.txt");
  fs::create_symlink("missing.txt", out_ / "dangling.txt");
  EXPECT_EQ(Export("link"), "");
  EXPECT_EQ(Export("dangling"), "");
  EXPECT_TRUE(fs::is_symlink(out_ / "link.txt"));
  EXPECT_EQ(ReadFile(out_ / "real.txt"), kChapters);
  EXPECT_TRUE(fs::is_symlink(out_ / "dangling.txt"));
  EXPECT_EQ(ReadFile(out_ / "missing.txt"), kChapters);
  EXPECT_EQ(Entries(out_), (std::set<std::string>{"dangling.txt", "link.txt", "missing.txt", "real.txt"}));
}

// In a world-writable sticky folder a link planted by another user is not followed, so
// no one can point an export at a file of the user's.
TEST_F(OutputFiles, ForeignLinkInAStickyFolderIsRefused) {
  const fs::path shared = out_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  WriteFile(out_ / "victim.txt", "precious");
  fs::create_symlink("../victim.txt", shared / "film.txt");
  if (!test_support::SetLinkOwner(shared / "film.txt", kNobody, kNobody)) {
    GTEST_SKIP() << "giving the link to another user needs root";
  }
  EXPECT_EQ(Export("shared/film", false,
                   "cannot write \"shared/film.txt\": the link shared/film.txt in the shared sticky folder shared "
                   "belongs to another user"),
            "Unable to create file \"shared/film.txt\"\r\n");
  EXPECT_EQ(ReadFile(out_ / "victim.txt"), "precious");
  EXPECT_TRUE(fs::is_symlink(shared / "film.txt"));
  EXPECT_EQ(Entries(shared), std::set<std::string>{"film.txt"});
}

TEST_F(OutputFiles, FileTheUserMayNotWriteIsKept) {
  if (test_support::RunningAsRoot() && !fs::exists(kSetpriv)) {
    GTEST_SKIP() << "root may write any file, and there is no setpriv to run as another user";
  }
  fs::permissions(out_, fs::perms::all);  // the folder is writable for everyone
  WriteFile(out_ / "film.txt", "read-only");
  fs::permissions(out_ / "film.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Export("film", true, "cannot write \"film.txt\": Permission denied"),
            "Unable to create file \"film.txt\"\r\n");
  EXPECT_EQ(ReadFile(out_ / "film.txt"), "read-only");
  EXPECT_EQ(Entries(out_), std::set<std::string>{"film.txt"});
}

// A writable file in a folder the user may not create files in is written in place.
TEST_F(OutputFiles, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
  if (test_support::RunningAsRoot() && !fs::exists(kSetpriv)) {
    GTEST_SKIP() << "root may write any folder, and there is no setpriv to run as another user";
  }
  WriteFile(out_ / "film.txt", "old content, longer than the new one ........................................");
  fs::permissions(out_ / "film.txt",
                  fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read | fs::perms::others_write);
  fs::permissions(out_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(Export("film", true), "");
  EXPECT_EQ(Export("new", true, "cannot write \"new.txt\": Permission denied (the folder .)"),
            "Unable to create file \"new.txt\"\r\n");
  fs::permissions(out_, fs::perms::owner_all);
  EXPECT_EQ(ReadFile(out_ / "film.txt"), kChapters);
  EXPECT_EQ(Entries(out_), std::set<std::string>{"film.txt"});
}

// The longest names the file system takes: the temporary name must not grow with them.
TEST_F(OutputFiles, LongNamesAreWritten) {
  for (size_t length : {249u, 255u}) {
    const std::string name(length - 4, 'n');
    EXPECT_EQ(Export(name), "") << length;
    EXPECT_EQ(ReadFile(out_ / (name + ".txt")), kChapters) << length;
  }
  EXPECT_EQ(Entries(out_).size(), 2u);
}

}  // namespace
