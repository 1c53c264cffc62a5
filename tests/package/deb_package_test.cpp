// The Debian package as a user installs it (dpkg -i, which needs root): the program on
// PATH, the client library link, the sample discs and their README, the man page and the
// database files in place; the installed program lists and exports the installed sample
// discs, shows a movie and writes a named export with its log row exactly as the program
// built from the same source does; dpkg -r removes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "package/package_support.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using package_test::RunCommand;
using package_test::SampleOutputs;
using package_test::SampleServer;
using test_support::ProgramResult;
using test_support::ReadFile;
using test_support::RunOptions;
using test_support::SourcePath;
using test_support::TempDir;

const fs::path kInstalledProgram = "/usr/bin/tessellaPilotCLI";
const fs::path kInstalledShare = "/usr/share/tessellapilotcli";

// Installs the package and removes it again at the end, should the test not get there.
class InstalledPackage {
 public:
  explicit InstalledPackage(const fs::path& deb) {
    const ProgramResult result = RunCommand({"/usr/bin/dpkg", "-i", deb.string()});
    installed_ = result.exit_code == 0;
    error_ = result.out + result.err;
  }
  ~InstalledPackage() {
    if (installed_) Remove();
  }
  InstalledPackage(const InstalledPackage&) = delete;
  InstalledPackage& operator=(const InstalledPackage&) = delete;

  bool installed() const { return installed_; }
  const std::string& error() const { return error_; }
  ProgramResult Remove() {
    installed_ = false;
    return RunCommand({"/usr/bin/dpkg", "-r", "tessellapilotcli"});
  }

 private:
  bool installed_ = false;
  std::string error_;
};

// The installed program as found on PATH by a shell.
package_test::ProgramRunner InstalledProgramOn(const SampleServer& server) {
  return [socket = server.server().socket()](const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> command = {"/bin/sh", "-c", "exec tessellaPilotCLI \"$@\"", "sh"};
    command.insert(command.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = cwd;
    options.env.emplace("MYSQL_UNIX_PORT", socket);
    return RunCommand(command, options);
  };
}

// The installed man page: dpkg's list of the package's files, or the .deb itself where the
// system leaves /usr/share/man out of every package.
fs::path ManPage(const fs::path& deb, const fs::path& scratch) {
  const std::string listed = RunCommand({"/usr/bin/dpkg", "-L", "tessellapilotcli"}).out;
  const std::string wanted = "/man1/tessellaPilotCLI.1";
  for (size_t at = listed.find(wanted); at != std::string::npos; at = listed.find(wanted, at + 1)) {
    const size_t begin = listed.rfind('\n', at) + 1;
    fs::path page = listed.substr(begin, listed.find('\n', at) - begin);
    if (fs::is_regular_file(page)) return page;
  }
  package_test::Unpack(deb, scratch / "unpacked");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch / "unpacked")) {
    if (entry.path().filename().string().rfind("tessellaPilotCLI.1", 0) == 0) return entry.path();
  }
  return {};
}

class DebPackage : public package_test::PackageTest {};

TEST_F(DebPackage, InstalledProgramWorksAsTheBuiltOneAndIsRemovedWhole) {
  if (!test_support::RunningAsRoot()) GTEST_SKIP() << "installing a package needs root";
  ASSERT_FALSE(fs::exists(kInstalledProgram)) << "a tessellapilotcli package is installed already";
  const SampleServer server;
  const TempDir dir;
  const SampleOutputs built = package_test::RunSampleCommands(package_test::BuiltProgramOn(server),
                                                              SourcePath("samples"), dir / "built", server);

  InstalledPackage package(packages().deb);
  ASSERT_TRUE(package.installed()) << "dpkg -i " << packages().deb << ":\n" << package.error();
  EXPECT_EQ(RunCommand({"/bin/sh", "-c", "command -v tessellaPilotCLI"}).out, kInstalledProgram.string() + "\n");
  EXPECT_TRUE(fs::exists("/usr/lib/tessellapilotcli/libmariadb.so.3"));
  for (const char* disc : {"BLURAY", "DVD"}) {
    EXPECT_TRUE(package_test::SameTree(SourcePath("samples") / disc, kInstalledShare / "samples" / disc));
  }
  // The samples' README for package users (installed paths), not the developers' one.
  EXPECT_TRUE(ReadFile(kInstalledShare / "samples" / "README.md") ==
              ReadFile(SourcePath("doc/samples-README-linux.md")))
      << "the installed samples/README.md is not doc/samples-README-linux.md";
  for (const char* file : {"schema.sql", "chapter_database.sql"}) {
    EXPECT_TRUE(fs::is_regular_file(kInstalledShare / file)) << file;
  }

  const SampleOutputs installed =
      package_test::RunSampleCommands(InstalledProgramOn(server), kInstalledShare / "samples", dir / "deb", server);
  package_test::ExpectSameOutputs(built, installed);

  const fs::path page = ManPage(packages().deb, dir.path());
  ASSERT_FALSE(page.empty()) << "the package holds no man page";
  RunOptions man;
  man.env.emplace("MANWIDTH", "80");
  const ProgramResult rendered = RunCommand({"/usr/bin/man", "--warnings", "-l", page.string()}, man);
  EXPECT_EQ(rendered.exit_code, 0);
  EXPECT_EQ(rendered.err, "") << page;

  const ProgramResult removed = package.Remove();
  EXPECT_EQ(removed.exit_code, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(kInstalledProgram));
}

}  // namespace
