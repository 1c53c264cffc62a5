// The MySQL client library of the .exe under Wine: the file beside the program is looked
// for before any database work (after the disc's own checks), loaded only when it is
// there and safe from other users, and a file that is no library ends with the client's
// message. Nothing is exported without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/windows_bench.h"

namespace {

namespace fs = std::filesystem;

using test_support::SameBytes;
using test_support::WindowsBench;
using test_support::WindowsRun;
using test_support::WriteFile;

TEST(WindowsClientLibrary, MissingUnloadableOrUnsafeLibraries) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  // Copies beside files that are no library, under the expected name and in other letter
  // case, and one in a folder everyone may write to, with such a file as its library.
  const fs::path garbage = WindowsBench::CopyProgram(bench.scratch() / "garbage");
  WriteFile(garbage.parent_path() / "libmySQL.dll", "this is no library\r\n");
  const fs::path garbage_case = WindowsBench::CopyProgram(bench.scratch() / "garbage-case");
  WriteFile(garbage_case.parent_path() / "LIBMYSQL.DLL", "this is no library\r\n");
  const fs::path shared = WindowsBench::CopyProgram(bench.scratch() / "shared");
  WriteFile(shared.parent_path() / "libmySQL.dll", "this is no library\r\n");
  fs::permissions(shared.parent_path(), fs::perms::all);

  const std::string no_library = "The libmySQL.dll could not be found.\r\n";
  const std::string no_ifo = "The ifo file could not be found.\r\nPlease check the 2. parameter.\r\n";
  const std::string no_load =
      "error: Can not load default MySQL library (\"libmysql.dll\" or \"libmysql.dll\"). Check your installation.\r\n";
  const std::vector<std::string> db = {"--user=someone", "--pass=secret", "--mid=1"};
  auto with_db = [&db](std::vector<std::string> args) {
    args.insert(args.end(), db.begin(), db.end());
    return args;
  };
  const auto& [vts, title] = bench.discs().titles.front();
  const struct {
    const char* name;
    fs::path program;
    std::vector<std::string> args;
    const std::string& expected;
  } cases[] = {
      {"missing: database mode", bench.program(), db, no_library},
      {"missing: DVD export with names", bench.program(), with_db({"E:", vts, std::to_string(title), "--ogg=named"}),
       no_library},
      {"missing: a missing title set is reported first", bench.program(),
       with_db({"E:", "VTS_42_0", "1", "--ogg=named"}), no_ifo},
      {"missing: Blu-ray export with names", bench.program(),
       with_db({"D:", bench.discs().main_playlist, "--xml=named"}), no_library},
      {"not loadable", garbage, db, no_load},
      {"not loadable, other letter case", garbage_case, db, no_load},
      // Only a library that no one else may change is loaded: in a world-writable folder
      // it counts as missing, and no load is tried.
      {"in a folder everyone may write to", shared, db, no_library},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsRun run;
    run.program = c.program;
    EXPECT_TRUE(SameBytes(c.expected, bench.RunWindows(c.args, run)));
  }
  EXPECT_FALSE(fs::exists(bench.windows_folder() / "named.txt"));
  EXPECT_FALSE(fs::exists(bench.windows_folder() / "named.xml"));
}

}  // namespace
