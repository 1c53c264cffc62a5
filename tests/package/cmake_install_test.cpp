// The plain build installed by cmake --install into a prefix named only at install time:
// the program there finds its client library and works as the built one, and the sample
// discs are in share/tessellapilotcli/samples with the README for users of the installed
// program, the site settings file's example in share/doc/tessellapilotcli; nothing lands
// outside the prefix (the site settings file in /etc is the Debian package's alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "package/package_support.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using package_test::SampleOutputs;
using package_test::SampleServer;
using test_support::SourcePath;

class CmakeInstall : public package_test::PackageTest {};

TEST_F(CmakeInstall, IntoAPrefixGivenAtInstallTime) {
  const SampleServer server;
  const test_support::TempDir dir;
  const fs::path prefix = dir.path() / "prefix";
  const test_support::ProgramResult installed =
      package_test::RunCommand({TESSELLA_CMAKE_COMMAND, "--install", TESSELLA_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  const fs::path samples = prefix / "share" / "tessellapilotcli" / "samples";
  for (const char* disc : {"BLURAY", "DVD"})
    EXPECT_TRUE(package_test::SameTree(SourcePath("samples") / disc, samples / disc));
  EXPECT_TRUE(test_support::ReadFile(samples / "README.md") ==
              test_support::ReadFile(SourcePath("doc/samples-README-linux.md")))
      << "the installed samples/README.md is not doc/samples-README-linux.md";
  EXPECT_TRUE(test_support::ReadFile(prefix / "share" / "doc" / "tessellapilotcli" / "site.conf.example") ==
              test_support::ReadFile(SourcePath("doc/site.conf.example")))
      << "the installed site.conf.example is not doc/site.conf.example";
  std::istringstream manifest(test_support::ReadFile(fs::path(TESSELLA_BUILD_DIR) / "install_manifest.txt"));
  int files = 0;
  for (std::string file; std::getline(manifest, file); ++files) {
    EXPECT_EQ(file.rfind(prefix.string() + "/", 0), 0u) << "installed outside the prefix: " << file;
  }
  EXPECT_GT(files, 0) << "cmake --install wrote no install_manifest.txt";

  const SampleOutputs built = package_test::RunSampleCommands(package_test::BuiltProgramOn(server),
                                                              SourcePath("samples"), dir / "built", server);
  auto prefix_program = [&](const std::vector<std::string>& args, const fs::path& cwd) {
    test_support::RunOptions options;
    options.cwd = cwd;
    options.program = prefix / "bin" / "tessellaPilotCLI";
    options.env.emplace("MYSQL_UNIX_PORT", server.server().socket());
    return test_support::RunProgram(args, options);
  };
  const SampleOutputs from_prefix =
      package_test::RunSampleCommands(prefix_program, samples, dir / "prefix-run", server);
  package_test::ExpectSameOutputs(built, from_prefix);
}

}  // namespace
