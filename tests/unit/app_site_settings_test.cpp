/*
 * Tests the site settings file that overrides the built-in database settings. ApplySettingsText
 * parses "name = value" lines into a db::Settings and returns an error text, or "" on success.
 * LoadSiteSettings reads the file that the built-in settings name and refuses it when other users
 * could change the file or its folder, or when a line or its CA file is bad. A refusal keeps the
 * built-in values and fills settings.unusable, which stops the database from being used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>

#include "app/site_settings.h"
#include "db/built_in_settings.h"
#include "db/settings.h"
#include "support/test_files.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Built-in settings with host "localhost" and account "tessel01". The tests meet these values
// again when a file is missing, is refused, or leaves them out.
db::BuiltInSettings BuiltInWith(const char* site_config) {
  return {"localhost", "tessel01", "Qm7vR2kX9pLw4tZc", "", false, "", true, 0, site_config};
}

TEST(SiteSettings, EveryNameChangesItsValue) {
  db::Settings settings = db::SettingsOf(BuiltInWith("site.conf"));
  // CRLF and LF endings both work. Blank lines and lines starting with # or ; are skipped, and
  // spaces around name and value are trimmed, so "  port=3306  " gives 3306. Inner spaces and
  // commas stay in the value.
  const std::string text =
      "# the site's cluster\r\n"
      "host = db1.example.lan, db2.example.lan:3307\r\n"
      "\n"
      "  port=3306  \n"
      "; comments begin with # or ;\n"
      "account = chapters_ro\n"
      "password = 0123 456789abcdef\n"
      "accounts = per-user\n"
      "tls = verify\n"
      "ca = /etc/chapters/ca.pem\n"
      "fingerprint = 3E:17:1c";  // no line end at the end
  EXPECT_EQ(ApplySettingsText(text, settings), "");
  EXPECT_EQ(settings.host, "db1.example.lan, db2.example.lan:3307");
  EXPECT_EQ(settings.port, 3306U);
  EXPECT_EQ(settings.account, "chapters_ro");
  EXPECT_EQ(settings.password, "0123 456789abcdef");
  EXPECT_TRUE(settings.per_user_accounts);
  EXPECT_TRUE(settings.tls_required);
  // The ca path goes to tls_ca_file; on loading, tls_ca takes that file's text.
  EXPECT_EQ(settings.tls_ca_file, "/etc/chapters/ca.pem");
  EXPECT_EQ(settings.tls_fingerprint, "3E:17:1c");

  db::Settings plain = db::SettingsOf(BuiltInWith("site.conf"));
  // The other values clear both flags, and an empty ca empties tls_ca.
  EXPECT_EQ(ApplySettingsText("tls = insecure-plain\naccounts = shared\nca =\n", plain), "");
  EXPECT_FALSE(plain.tls_required);
  EXPECT_FALSE(plain.per_user_accounts);
  EXPECT_EQ(plain.tls_ca, "");  // the system's CAs, not the built-in one
}

// Ties every setting field into one tuple, so two Settings compare in one EXPECT_EQ and a failure
// prints every field.
auto Fields(const db::Settings& s) {
  return std::tie(s.host, s.port, s.account, s.password, s.per_user_accounts, s.tls_required, s.tls_ca, s.tls_ca_file,
                  s.tls_fingerprint, s.timeout_seconds, s.unusable);
}

// The example that the packages carry as the settings file: as shipped, all comments, it
// changes nothing; it names every setting, commented out at the release's built-in value.
TEST(SiteSettings, TheExampleChangesNothingAndNamesEverySettingAtTheReleasesValue) {
  const std::string example = test_support::ReadFile(test_support::SourcePath("doc/site.conf.example"));
  // This site differs from the built-ins in each field the example names, so any line that took
  // effect would show.
  db::Settings site = db::SettingsOf(BuiltInWith("site.conf"));
  site.host = "db.example.lan";
  site.port = 3306;
  site.account = "chapters";
  site.per_user_accounts = true;
  site.tls_ca = "-----BEGIN CERTIFICATE-----";
  site.tls_fingerprint = "3E:17";
  site.timeout_seconds = 7;
  db::Settings as_shipped = site;
  EXPECT_EQ(ApplySettingsText(example, as_shipped), "");
  EXPECT_EQ(Fields(as_shipped), Fields(site));

  const std::string names(kSiteSettingNames);
  for (size_t start = 0; start < names.size();) {
    // find gives npos after the last name, and min caps it at the list's end; start = end + 2 then
    // passes the size and ends the loop. For "host, port", "host" ends at 4, start becomes 6,
    // "port" ends at 10 and start becomes 12.
    const size_t end = std::min(names.find(", ", start), names.size());
    EXPECT_NE(example.find("\n#" + names.substr(start, end - start) + " ="), std::string::npos)
        << names.substr(start, end - start);
    start = end + 2;
  }
  std::string uncommented;
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);) {
    // Only "#" directly before a lower-case letter marks a commented-out setting: "#port = 3306"
    // becomes "port = 3306", while "# the ..." prose keeps its "#".
    const bool setting = line.size() > 1 && line[0] == '#' && line[1] >= 'a' && line[1] <= 'z';
    uncommented += (setting ? line.substr(1) : line) + "\n";
  }
  db::Settings release = site;
  // Uncommented, the example must bring every field of the altered site back to its built-in
  // value.
  EXPECT_EQ(ApplySettingsText(uncommented, release), "");
  db::Settings expected = db::SettingsOf(BuiltInWith("site.conf"));
  expected.password = "";  // the example shows no password
  EXPECT_EQ(Fields(release), Fields(expected));
}

TEST(SiteSettings, BadLinesAreNamedWithoutThePassword) {
  // Messages count lines from 1, blank lines included. The last case names no line, as it concerns
  // two lines together.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"host db1", "line 1: no \"name = value\""},
      {"\n\nhots = db1",
       "line 3: unknown setting \"hots\" (known: host, port, account, password, accounts, tls, "
       "ca, fingerprint, timeout)"},
      {"timeout = 0", "line 1: timeout must be a number of seconds from 1 to 300, not \"0\""},
      {"timeout = 301", "line 1: timeout must be a number of seconds from 1 to 300, not \"301\""},
      {"host = a\nhost = b", "line 2: host is given twice"},
      {"host =", "line 1: host must name a server"},
      {"port = 65536", "line 1: port must be a number from 0 to 65535, not \"65536\""},
      {"port = -1", "line 1: port must be a number from 0 to 65535, not \"-1\""},
      {"account = Chapters", "line 1: account must be 1 to 64 lower-case letters, digits or \"_\""},
      {"account = a;drop", "line 1: account must be 1 to 64 lower-case letters, digits or \"_\""},
      {"password = se\x1b"
       "cret",
       "line 1: password holds a control character"},
      {"accounts = everyone", "line 1: accounts must be per-user or shared, not \"everyone\""},
      {"tls = off", "line 1: tls must be verify or insecure-plain, not \"off\""},
      {"ca = ca.pem", "line 1: ca must be a full path or empty"},
      {"fingerprint = 3E:17:zz", "line 1: fingerprint must be hex digits and \":\""},
      {"tls = insecure-plain\nfingerprint = 3E:17", "a CA or a fingerprint needs tls = verify, not insecure-plain"},
  };
  for (const Case& c : cases) {
    db::Settings settings = db::SettingsOf(BuiltInWith("site.conf"));
    const std::string error = ApplySettingsText(c.text, settings);
    EXPECT_EQ(error, c.error) << c.text;
    // One case's password ends in "cret"; no message may contain it.
    EXPECT_EQ(error.find("cret"), std::string::npos);
  }
}

// A settings file beside nothing else, in a folder of its own below the build folder.
struct SettingsFolder {
  // Created below the build folder; the constructor then sets the folder to 0755, so only its
  // owner can write to it.
  TempDir dir = test_support::BuildFolderTempDir();
  std::string file = (dir.path() / "site.conf").string();

  SettingsFolder() { fs::permissions(dir.path(), fs::perms(0755)); }
  // 0644 by default: only the owner may write the file.
  void Write(const std::string& text, unsigned mode = 0644) const {
    test_support::WriteFile(file, text);
    fs::permissions(file, fs::perms(mode));
  }
  SiteSettings Load() const { return LoadSiteSettings(BuiltInWith(file.c_str())); }
};

TEST(SiteSettings, AFileOnlyRootAndTheUserCanChangeIsUsed) {
  const SettingsFolder folder;
  // With no file, the state is kNotThere, the built-ins stay, and unusable stays empty, so the
  // database may still be used.
  const SiteSettings missing = folder.Load();
  EXPECT_EQ(missing.state, SiteSettings::State::kNotThere);
  EXPECT_EQ(missing.settings.host, "localhost");
  EXPECT_EQ(missing.settings.unusable, "");

  folder.Write("host = 127.0.0.1\nca = " + std::string(TESSELLA_TEST_TLS_DIR) + "/ca.pem\ntimeout = 5\n");
  const SiteSettings used = folder.Load();
  EXPECT_EQ(used.state, SiteSettings::State::kUsed) << used.refusal;
  EXPECT_EQ(used.path, folder.file);
  EXPECT_EQ(used.settings.host, "127.0.0.1");
  // The ca file's contents, not its path, end up in tls_ca.
  EXPECT_EQ(used.settings.tls_ca, test_support::ReadFile(std::string(TESSELLA_TEST_TLS_DIR) + "/ca.pem"));
  EXPECT_EQ(used.settings.timeout_seconds, 5U);
  EXPECT_EQ(used.settings.account, "tessel01");  // what the file leaves out stays built in
  EXPECT_EQ(used.settings.unusable, "");
}

TEST(SiteSettings, AFileOthersCouldChangeIsRefusedAndTheDatabaseWithIt) {
  // Only part of each refusal is expected. Write access to the file for the group or for others,
  // or for others to the folder, gives the same refusal; a bad line or a bad CA file refuses as
  // well.
  struct Case {
    const char* what;
    unsigned file_mode;
    unsigned folder_mode;
    std::string text;
    const char* refusal;
  } cases[] = {
      {"file writable by others", 0666, 0755, "host = evil", "can be changed by other users"},
      {"file writable by the group", 0664, 0755, "host = evil", "can be changed by other users"},
      {"folder writable by others", 0644, 0777, "host = evil", "can be changed by other users"},
      {"a bad line", 0644, 0755, "host = db1\nport = x", "line 2: port must be a number"},
      {"a CA file that is a key", 0644, 0755, "ca = " + std::string(TESSELLA_TEST_TLS_DIR) + "/key.pem",
       "key.pem is no PEM file of certificates"},
      {"a CA file that is not there", 0644, 0755, "ca = /nonexistent/ca.pem", "its ca file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SettingsFolder folder;
    folder.Write(c.text, c.file_mode);
    fs::permissions(folder.dir.path(), fs::perms(c.folder_mode));
    const SiteSettings site = folder.Load();
    // Set back to 0755 right after loading and before the checks, so each case leaves the folder
    // as the constructor set it.
    fs::permissions(folder.dir.path(), fs::perms(0755));
    EXPECT_EQ(site.state, SiteSettings::State::kRefused);
    EXPECT_NE(site.refusal.find(c.refusal), std::string::npos) << site.refusal;
    EXPECT_EQ(site.settings.host, "localhost");  // nothing of the file is taken
    // unusable quotes the file and the refusal; it is this text that turns the database off.
    EXPECT_EQ(site.settings.unusable, "the site settings file " + folder.file + " is refused: " + site.refusal);
  }
}

TEST(SiteSettings, AFileInAPrivateFolderBelowTheSystemsTemporaryFolderIsUsed) {
  // /tmp lets anyone add entries, but being sticky, no one else can rename or replace the
  // user's own folder in it; a copy of the program built below /tmp keeps its settings.
  const TempDir dir;
  // The private folder is writable only by its owner, though its parent is writable by everyone.
  fs::permissions(dir.path(), fs::perms(0755));
  const std::string file = (dir.path() / "site.conf").string();
  test_support::WriteFile(file, "host = 127.0.0.1\n");
  fs::permissions(file, fs::perms(0644));
  const SiteSettings site = LoadSiteSettings(BuiltInWith(file.c_str()));
  EXPECT_EQ(site.state, SiteSettings::State::kUsed) << site.refusal;
}

}  // namespace
}  // namespace app
