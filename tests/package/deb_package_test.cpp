// The Debian package as a user installs it (dpkg -i, which needs root): the program on
// PATH, the client library link, the sample discs and their README, the man page and the
// database files in place; the installed program lists and exports the installed sample
// discs, shows a movie and writes a named export with its log row exactly as the program
// built from the same source does; dpkg -r removes it. The site settings file is a conffile
// that changes nothing as shipped and keeps a site's edits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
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
const fs::path kSiteSettings = "/etc/tessellapilotcli/site.conf";

// Installs the package and purges it at the end (its conffiles too), so that the next test
// starts from a machine without it.
class InstalledPackage {
 public:
  explicit InstalledPackage(fs::path deb) : deb_(std::move(deb)) { installed_ = Install(); }
  ~InstalledPackage() {
    if (touched_) RunCommand({"/usr/bin/dpkg", "-P", "tessellapilotcli"});
  }
  InstalledPackage(const InstalledPackage&) = delete;
  InstalledPackage& operator=(const InstalledPackage&) = delete;

  bool installed() const { return installed_; }
  const std::string& error() const { return error_; }
  // dpkg -i; again: a reinstall over the installed package.
  bool Install() {
    touched_ = true;
    const ProgramResult result = RunCommand({"/usr/bin/dpkg", "-i", deb_.string()});
    error_ = result.out + result.err;
    return result.exit_code == 0;
  }
  ProgramResult Remove() {
    installed_ = false;
    return RunCommand({"/usr/bin/dpkg", "-r", "tessellapilotcli"});
  }
  ProgramResult Purge() {
    installed_ = false;
    return RunCommand({"/usr/bin/dpkg", "-P", "tessellapilotcli"});
  }

 private:
  fs::path deb_;
  bool installed_ = false;
  bool touched_ = false;
  std::string error_;
};

// The paths of the installed package's conffiles, as dpkg lists them (" path md5" lines).
std::vector<std::string> Conffiles() {
  std::istringstream listed(RunCommand({"/usr/bin/dpkg-query", "-W", "-f=${Conffiles}", "tessellapilotcli"}).out);
  std::vector<std::string> paths;
  for (std::string path, md5; listed >> path >> md5;) paths.push_back(path);
  return paths;
}

// The installed program's --version lines.
std::vector<std::string> VersionLines() {
  const ProgramResult shown = RunCommand({kInstalledProgram.string(), "--version"});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  std::vector<std::string> lines;
  std::istringstream text(shown.out);
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The line of --version that begins with `start`; empty when there is none.
std::string LineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return {};
}

// --version without its site settings line: the settings in force.
std::vector<std::string> SettingsInForce(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) { return line.rfind("Site settings: ", 0) == 0; });
  return lines;
}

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

TEST_F(DebPackage, SiteSettingsFileIsAConffileThatKeepsTheSitesEdits) {
  if (!test_support::RunningAsRoot()) GTEST_SKIP() << "installing a package needs root";
  ASSERT_FALSE(fs::exists(kInstalledProgram)) << "a tessellapilotcli package is installed already";
  ASSERT_FALSE(fs::exists(kSiteSettings)) << "left by an earlier install (dpkg -P tessellapilotcli removes it)";
  InstalledPackage package(packages().deb);
  ASSERT_TRUE(package.installed()) << "dpkg -i " << packages().deb << ":\n" << package.error();

  // As shipped: the example, root's and not writable by others (else the program refuses it).
  EXPECT_EQ(Conffiles(), std::vector<std::string>{kSiteSettings.string()});
  EXPECT_TRUE(ReadFile(kSiteSettings) == ReadFile(SourcePath("doc/site.conf.example")))
      << kSiteSettings << " is not doc/site.conf.example";
  struct stat facts {};
  ASSERT_EQ(::stat(kSiteSettings.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0644u);
  EXPECT_EQ(facts.st_uid, 0u);
  EXPECT_EQ(facts.st_gid, 0u);

  // Used, and changing nothing: the settings in force are those without the file.
  const std::vector<std::string> shipped = VersionLines();
  EXPECT_EQ(LineStarting(shipped, "Site settings: "), "Site settings: " + kSiteSettings.string() + " (used)");
  const fs::path aside = kSiteSettings.string() + ".aside";
  fs::rename(kSiteSettings, aside);
  const std::vector<std::string> built_in = VersionLines();
  fs::rename(aside, kSiteSettings);
  EXPECT_EQ(LineStarting(built_in, "Site settings: "),
            "Site settings: " + kSiteSettings.string() + " (not there: the built-in settings apply)");
  EXPECT_EQ(SettingsInForce(shipped), SettingsInForce(built_in));

  // A site's edit is used, and kept by a reinstall of the same package and by removal.
  std::ofstream(kSiteSettings, std::ios::app) << "timeout = 7\n";
  const std::string edited = ReadFile(kSiteSettings);
  const std::string timeout_7 = "Timeout: 7 s of silence from the server, 14 s for one connect or statement";
  EXPECT_EQ(LineStarting(VersionLines(), "Timeout: "), timeout_7);
  ASSERT_TRUE(package.Install()) << "dpkg -i again:\n" << package.error();
  EXPECT_TRUE(ReadFile(kSiteSettings) == edited) << "the reinstall replaced the site's " << kSiteSettings;
  const std::vector<std::string> reinstalled = VersionLines();
  EXPECT_EQ(LineStarting(reinstalled, "Site settings: "), "Site settings: " + kSiteSettings.string() + " (used)");
  EXPECT_EQ(LineStarting(reinstalled, "Timeout: "), timeout_7);

  const ProgramResult removed = package.Remove();
  EXPECT_EQ(removed.exit_code, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(kInstalledProgram));
  EXPECT_TRUE(fs::exists(kSiteSettings) && ReadFile(kSiteSettings) == edited)
      << "dpkg -r did not keep " << kSiteSettings;
  const ProgramResult purged = package.Purge();
  EXPECT_EQ(purged.exit_code, 0) << purged.out << purged.err;
  EXPECT_FALSE(fs::exists(kSiteSettings)) << "dpkg -P left " << kSiteSettings;
}

}  // namespace
