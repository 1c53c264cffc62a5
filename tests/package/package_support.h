// The release packages as a user meets them: the .deb and the zip that scripts/package
// wrote into TESSELLA_PACKAGE_DIR, unpacked or installed, and the sample commands whose
// outputs the packaged programs must share with the program built from the same source.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/database.h"
#include "support/run_program.h"

namespace package_test {

// The packages under test: one .deb and one zip, of whatever version (a site build trusting
// the test CA carries the site's suffix).
struct Packages {
  std::filesystem::path deb;
  std::filesystem::path zip;
};

// The fixture of every package test: skips the test when TESSELLA_PACKAGE_DIR is not set,
// and fails it when the folder it names does not hold one .deb and one zip.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  const Packages& packages() const { return packages_; }

 private:
  Packages packages_;
};

// The release's version (the project version of CMakeLists.txt).
std::string ReleaseVersion();

// A package's files below `into`: a .deb by dpkg-deb, a zip by cmake's tar.
void Unpack(const std::filesystem::path& package, const std::filesystem::path& into);

// Whether any file below `folder` holds `bytes`.
bool TreeHolds(const std::filesystem::path& folder, const std::string& bytes);

// Whether two folders hold the same files with the same bytes; the failure names the first
// file that is missing, extra or different.
::testing::AssertionResult SameTree(const std::filesystem::path& expected, const std::filesystem::path& actual);

// Runs a command line; its result. Fails the current test (without ending it) when the
// command cannot start.
test_support::ProgramResult RunCommand(const std::vector<std::string>& command,
                                       const test_support::RunOptions& options = {});

// A private server with the sample chapter database (samples/chapter_database.sql), which
// the demo account "demo" reads.
class SampleServer {
 public:
  SampleServer();
  const test_support::PrivateServer& server() const { return server_; }
  int LogRows() const;

 private:
  test_support::PrivateServer server_;
};

// What one program makes of the sample discs and the sample chapter database: its
// listings and the movie information as printed, the files its exports wrote, and the log
// rows its named export added.
struct SampleOutputs {
  std::string bluray_listing;
  std::string dvd_listing;
  std::string xml_export;
  std::string ogg_export;
  std::string movie;
  std::string named_export;
  int named_log_rows = 0;
};

// Runs a program with the arguments in a working folder.
using ProgramRunner =
    std::function<test_support::ProgramResult(const std::vector<std::string>& args, const std::filesystem::path& cwd)>;

// The sample commands, run in `folder` with the disc paths below `samples` (the folder
// holding BLURAY/ and DVD/). Each command must end with exit code 0 and a quiet standard error.
SampleOutputs RunSampleCommands(const ProgramRunner& run, const std::filesystem::path& samples,
                                const std::filesystem::path& folder, const SampleServer& server);

// Checks that another program's outputs are the built program's, byte for byte (a movie
// shown among them), and that its named export added one log row.
void ExpectSameOutputs(const SampleOutputs& built, const SampleOutputs& other);

// The program built from this source (the tests' default variant, trusting the test CA), run
// against the sample server.
ProgramRunner BuiltProgramOn(const SampleServer& server);

// Whether printed movie information shows the movie's chapter line.
bool ShowsAMovie(const std::string& printed);

// The sample database's login.
extern const std::vector<std::string> kDemoLogin;

}  // namespace package_test
