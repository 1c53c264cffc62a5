// The site settings file as the program meets it: beside a copy of the program (the test
// programs look for site.conf in their own folder), in a folder of its own below the build
// folder. It moves the program to another server and trust against the real test server,
// is refused when others could change it, and --version tells what the run would use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using test_support::DatabaseBlock;
using test_support::ProgramResult;
using test_support::RunOptions;
using test_support::TempDir;

const std::string kTestCa = std::string(TESSELLA_TEST_TLS_DIR) + "/ca.pem";

// A copy of the program with a site.conf beside it.
struct ProgramWithSettings {
  TempDir dir = test_support::BuildFolderTempDir();
  fs::path program;

  explicit ProgramWithSettings(const std::string& settings, unsigned mode = 0644) {
    fs::permissions(dir.path(), fs::perms(0755));
    program = test_support::CopyProgramTo(dir.path(), true);
    if (settings.empty()) return;
    test_support::WriteFile(dir.path() / "site.conf", settings);
    fs::permissions(dir.path() / "site.conf", fs::perms(mode));
  }
  std::string File() const { return (dir.path() / "site.conf").string(); }
  ProgramResult Run(const std::vector<std::string>& args) const {
    RunOptions options;
    options.program = program;
    // The built-in server (localhost) is nowhere: only the file's leads to the test server.
    options.env = {{"MYSQL_UNIX_PORT", (dir.path() / "no-server.sock").string()}};
    return test_support::RunCliWithCause(args, options);
  }
};

TEST(SiteSettingsFile, ChangesTheServerAndHowItIsTrusted) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(301);
  block.AddUser("site301", "pw301");
  const std::string server = "host = 127.0.0.1\nport = " + test_support::ServerPort(block.server_folder()) + "\n";
  struct Case {
    const char* what;
    std::string settings;
    unsigned mode;
    const char* cause;  // empty: logged in
  } cases[] = {
      {"the file's server", server, 0644, ""},
      {"the file's CA", server + "ca = " + kTestCa + "\n", 0644, ""},
      {"the system's CAs, which do not know the test CA", server + "ca =\n", 0644,
       "certificate not trusted: issued by an unknown CA"},
      {"a pin of another certificate",
       server + "fingerprint = 00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33\n", 0644,
       "certificate not trusted: not the pinned fingerprint"},
      {"a file others can change", server, 0666, " is refused: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramWithSettings copy(c.settings, c.mode);
    const ProgramResult result = copy.Run({"--user=site301", "--pass=pw301", "--mid=1", "nothing"});
    if (std::string(c.cause).empty()) {
      // Past the login, the fourth parameter asks for nothing, and says so.
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err.rfind("tessellaPilotCLI: parameter 4 \"nothing\" is no export", 0), 0U) << result.err;
      continue;
    }
    EXPECT_EQ(result.out, "error: Server connect failed.\r\n");
    EXPECT_NE(result.err.find(c.cause), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(Version, NamesTheProgramTheSettingsFileServersAndTrust) {
  const std::string first = std::string("tessellaPilotCLI ") + TESSELLA_VERSION + "\r\nSystem: Linux\r\n";
  const std::string account =
      std::string("Account: ") + TESSELLA_DB_ACCOUNT + " (shared), schema " + TESSELLA_DB_ACCOUNT;
  const std::string timeout = "Timeout: 30 s of silence from the server, 60 s for one connect or statement";

  const ProgramWithSettings built_in("");
  EXPECT_EQ(built_in.Run({"--version"}).out,
            first + Lines({"Site settings: " + built_in.File() + " (not there: the built-in settings apply)",
                           "Servers: localhost (the client library's default port)", account,
                           "TLS: required, the server verified against the CA built into the program", timeout}));

  const ProgramWithSettings used(
      "host = db1.example.lan, [::1]:3307\nport = 3306\naccount = chapters\npassword = Secret-in-file\n"
      "ca = " +
      kTestCa + "\nfingerprint = 3E:17:1C\ntimeout = 5\n");
  const ProgramResult shown = used.Run({"--version"});
  EXPECT_EQ(shown.out,
            first + Lines({"Site settings: " + used.File() + " (used)", "Servers: db1.example.lan:3306 [::1]:3307",
                           "Account: chapters (shared), schema chapters",
                           "TLS: required, the server verified against the CA in " + kTestCa +
                               ", the server pinned to the fingerprint 3E:17:1C",
                           "Timeout: 5 s of silence from the server, 10 s for one connect or statement"}));
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.out.find("Secret-in-file"), std::string::npos);

  const ProgramWithSettings per_user("accounts = per-user\ntls = insecure-plain\n");
  EXPECT_EQ(per_user.Run({"--version"}).out,
            first + Lines({"Site settings: " + per_user.File() + " (used)",
                           "Servers: localhost (the client library's default port)",
                           std::string("Account: each user's own (per-user), schema ") + TESSELLA_DB_ACCOUNT,
                           "TLS: not required, the server not verified (insecure-plain)", timeout}));

  // Refused: the built-in settings are shown, the database is not reached, and why goes to
  // standard error as well.
  const ProgramWithSettings refused("host = elsewhere\n", 0666);
  const ProgramResult refusal = refused.Run({"--version"});
  EXPECT_NE(refusal.out.find("Site settings: " + refused.File() + " (refused: "), std::string::npos) << refusal.out;
  EXPECT_NE(refusal.out.find("Servers: localhost"), std::string::npos) << refusal.out;
  EXPECT_EQ(refusal.err.rfind("tessellaPilotCLI: the site settings file " + refused.File() + " is refused: ", 0), 0U)
      << refusal.err;
}

}  // namespace
