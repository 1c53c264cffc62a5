// The password given with --pass= as another local user sees it in the process list: the
// earliest code of another party that runs in the program's process, a preloaded
// library's constructor (before main and before the C++ runtime's set-up), already finds
// it overwritten, while the program itself still has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

using test_support::ReadFile;
using test_support::RunOptions;
using test_support::TempDir;

TEST(PasswordConcealment, APreloadedLibraryFindsThePasswordOverwritten) {
#if defined(TESSELLA_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer's runtime must be the first library; a preloaded one would precede it";
#endif
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // the arguments as the process list must show them, NUL after each
  };
  // A value shows as eight "x" whatever its length, NULs filling the rest of its memory.
  const auto nuls = [](std::size_t count) { return std::string(count, '\0'); };
  const std::vector<Case> cases = {
      {{"--user=anna", "--pass=Early-Pa55word", "--range=1"},
       "--user=anna" + nuls(1) + "--pass=xxxxxxxx" + nuls(7) + "--range=1" + nuls(1)},
      // Given twice, a value holding "=", and the named Blu-ray export's positions.
      {{"/no/disc/BDMV", "00800", "--ogg=x", "--user=anna", "--pass=Early=Pa55", "--mid=1", "--pass=Second"},
       "--user=anna" + nuls(1) + "--pass=xxxxxxxx" + nuls(3) + "--mid=1" + nuls(1) + "--pass=xxxxxx" + nuls(1)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunOptions options;
    options.env = {{"LD_PRELOAD", TESSELLA_CONSTRUCTOR_PROBE},
                   {"TESSELLA_PROBE_FILE", dir / "seen"},
                   {"MYSQL_UNIX_PORT", dir / "no-server.sock"}};
    test_support::RunCli(c.args, options);
    const std::string seen = ReadFile(dir.path() / "seen");
    EXPECT_EQ(seen.find("Pa55"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Second"), std::string::npos) << seen;
    EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
  }
}

}  // namespace
