// Which client library the program loads from its folder: only one that no one but the
// user and root can change. A copy of the program in a folder that others may write to or
// that belongs to another user refuses a library planted beside it ("The libmySQL.dll
// could not be found.") before any of the library's code runs; the same copy in a private
// folder loads it, and the link to the system's library that the build puts there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::RunOptions;
using test_support::TempDir;

constexpr unsigned kNobody = 65534;
const char kNotFound[] = "The libmySQL.dll could not be found.\r\n";
const char kProbeLoaded[] =
    "error: Can not load default MySQL library (\"libmariadb.so.3\" or \"libmariadb.so.3\"). Check your "
    "installation.\r\n";

enum class Library { kProbe, kProbeThroughLink, kSystemLink };

struct Case {
  const char* what;
  fs::perms parent_mode;  // of the folder above the program's
  fs::perms folder_mode;
  Library library;
  fs::perms library_mode;
  bool folder_of_nobody;
  bool library_of_nobody;
  bool loads;
};

constexpr fs::perms kPrivate = fs::perms::owner_all;
constexpr fs::perms kShared = fs::perms::all;
constexpr fs::perms kReadable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

TEST(ClientLibraryTrust, PlantedLibrariesAreRefusedBeforeTheyRun) {
  const std::vector<Case> cases = {
      {"private folder, the user's library", kPrivate, kPrivate, Library::kProbe, kReadable, false, false, true},
      {"world-writable folder", kPrivate, kShared, Library::kProbe, kReadable, false, false, false},
      {"world-writable sticky folder", kPrivate, kShared | fs::perms::sticky_bit, Library::kProbe, kReadable, false,
       false, false},
      {"group-writable folder", kPrivate, kPrivate | fs::perms::group_all, Library::kProbe, kReadable, false, false,
       false},
      {"library writable by others", kPrivate, kPrivate, Library::kProbe, kShared, false, false, false},
      {"link to a library in a world-writable folder", kPrivate, kPrivate, Library::kProbeThroughLink, kReadable, false,
       false, false},
      {"folder of another user", kPrivate, kReadable, Library::kProbe, kReadable, true, false, false},
      {"library of another user", kPrivate, kPrivate, Library::kProbe, kReadable, false, true, false},
      {"below a world-writable folder", kShared, kPrivate, Library::kProbe, kReadable, false, false, false},
      {"below a world-writable sticky folder", kShared | fs::perms::sticky_bit, kPrivate, Library::kProbe, kReadable,
       false, false, true},
      {"the build's link to the system's library", kPrivate, kPrivate, Library::kSystemLink, kReadable, false, false,
       true},
  };
  const bool root = test_support::RunningAsRoot();
  for (const Case& c : cases) {
    if ((c.folder_of_nobody || c.library_of_nobody) && !root) continue;  // chown needs root
    TempDir dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directory(bin);
    RunOptions options;
    options.program = test_support::CopyProgramTo(bin, false);
    const fs::path library = bin / "libmariadb.so.3";
    if (c.library == Library::kSystemLink) {
      fs::create_symlink(fs::read_symlink(test_support::BuiltProgram().parent_path() / "libmariadb.so.3"), library);
    } else if (c.library == Library::kProbeThroughLink) {
      const fs::path shared = dir.path() / "shared";
      fs::create_directory(shared);
      fs::copy_file(TESSELLA_CONSTRUCTOR_PROBE, shared / "probe.so");
      fs::permissions(shared, kShared);
      fs::create_symlink(shared / "probe.so", library);
    } else {
      fs::copy_file(TESSELLA_CONSTRUCTOR_PROBE, library);
      fs::permissions(library, c.library_mode);
    }
    if (c.library_of_nobody) {
      ASSERT_EQ(chown(library.c_str(), kNobody, kNobody), 0);
    }
    if (c.folder_of_nobody) {
      ASSERT_EQ(chown(bin.c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(bin, c.folder_mode);
    fs::permissions(dir.path(), c.parent_mode);
    options.env = {{"TESSELLA_PROBE_FILE", dir / "ran"}, {"MYSQL_UNIX_PORT", dir / "no-server.sock"}};
    const std::string out = test_support::RunCli({"--user=anna", "--pass=secret", "--range=1"}, options);
    const bool probe_ran = fs::exists(dir.path() / "ran");
    if (!c.loads) {
      EXPECT_EQ(out, kNotFound) << c.what;
      EXPECT_FALSE(probe_ran) << c.what;
    } else if (c.library == Library::kSystemLink) {
      EXPECT_EQ(out, "error: Server connect failed.\r\n") << c.what;
    } else {
      EXPECT_EQ(out, kProbeLoaded) << c.what;
      EXPECT_TRUE(probe_ran) << c.what;
    }
  }
}

}  // namespace
