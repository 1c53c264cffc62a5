// A site's packages (scripts/package --site=NAME with its own host list, port, account and
// password) carry the site's version and values; the default packages, made after them,
// hold none of those values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "package/package_support.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using package_test::RunCommand;
using test_support::ProgramResult;
using test_support::TempDir;

// Reads the control field Version with dpkg-deb and strips any trailing newlines, so the result
// can be compared with a plain string.
std::string DebVersion(const fs::path& deb) {
  std::string version = RunCommand({"/usr/bin/dpkg-deb", "-f", deb.string(), "Version"}).out;
  while (!version.empty() && version.back() == '\n') version.pop_back();
  return version;
}

class SitePackages : public package_test::PackageTest {};

TEST_F(SitePackages, SiteValuesStayInTheSitesPackages) {
  const TempDir dir;
  // The test relies on these host, account and password values occurring in no file of a default
  // package.
  const std::vector<std::string> site_values = {"db1.site01.invalid", "db2.site01.invalid", "site01ab",
                                                "S1agIcjrdj8Eu5kk"};
  const std::string script = test_support::SourcePath("scripts/package").string();
  // The site packages are built first and the default ones afterwards into a separate folder, so
  // settings left over from the site build would show up in the default packages.
  const ProgramResult site =
      RunCommand({script, dir / "site", "--site=site01",
                  "-DTESSELLA_DB_HOST=" + site_values[0] + ":3399," + site_values[1], "-DTESSELLA_DB_PORT=3398",
                  "-DTESSELLA_DB_ACCOUNT=" + site_values[2], "-DTESSELLA_DB_PASSWORD=" + site_values[3]});
  ASSERT_EQ(site.exit_code, 0) << site.err;
  const ProgramResult plain = RunCommand({script, dir / "default"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;

  const std::string version = package_test::ReleaseVersion();
  // The site name joins the version after "+": version 1.2.0 gives 1.2.0+site01 in both file names
  // and in the deb's Version field.
  const std::string site_version = version + "+site01";
  const fs::path site_deb = dir.path() / "site" / ("tessellapilotcli_" + site_version + "_amd64.deb");
  const fs::path site_zip = dir.path() / "site" / ("tessellaPilotCLI-" + site_version + "-windows-x64.zip");
  const fs::path default_deb = dir.path() / "default" / ("tessellapilotcli_" + version + "_amd64.deb");
  const fs::path default_zip = dir.path() / "default" / ("tessellaPilotCLI-" + version + "-windows-x64.zip");
  // ASSERT ends the test if any of the four files is missing, before DebVersion or Unpack run on
  // it.
  for (const fs::path& package : {site_deb, site_zip, default_deb, default_zip}) {
    ASSERT_TRUE(fs::is_regular_file(package)) << package;
  }
  EXPECT_EQ(DebVersion(site_deb), site_version);
  EXPECT_EQ(DebVersion(default_deb), version);

  // Each package is paired with whether the site values must appear in it: every value in the site
  // packages, none in the default ones.
  const struct {
    fs::path package;
    bool site;
  } unpacked[] = {{site_deb, true}, {site_zip, true}, {default_deb, false}, {default_zip, false}};
  for (const auto& u : unpacked) {
    // Each package unpacks into its own folder, named after the package file, so the four trees
    // never mix.
    const fs::path folder = dir.path() / "unpacked" / u.package.filename();
    package_test::Unpack(u.package, folder);
    for (const std::string& value : site_values) {
      EXPECT_EQ(package_test::TreeHolds(folder, value), u.site) << u.package.filename() << ": " << value;
    }
  }
}

}  // namespace
