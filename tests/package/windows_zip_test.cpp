// The Windows zip as a user unpacks it into a new folder: the program, its client library,
// the README with Windows line ends, the licences, the site settings file's example (under a
// name the program does not read) and the sample discs with their README for Windows users;
// a program below 4 MB that carries its version; a client library that
// imports only Windows' own DLLs (Schannel's Secur32 and CRYPT32 among them). Under Wine,
// the zip's program with the zip's library shows a movie and writes a named export of the
// zip's sample Blu-ray, with its log row, as the program built from the same source does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "package/package_support.h"
#include "support/byte_comparison.h"
#include "support/test_files.h"
#include "support/wine.h"

namespace {

namespace fs = std::filesystem;

using package_test::RunCommand;
using test_support::ProgramResult;
using test_support::ReadFile;
using test_support::SameBytes;
using test_support::SourcePath;
using test_support::TempDir;

// The folder the zip unpacks into (the zip's name without ".zip").
fs::path UnpackedZip(const fs::path& zip, const fs::path& into) {
  package_test::Unpack(zip, into);
  return into / zip.stem();
}

// A source text as the zip carries it: with CR LF line ends.
std::string WithCrLf(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, 1, '\r');
  return text;
}

// ASCII text as the UTF-16LE of a Windows version resource.
std::string Utf16(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) wide.append({c, '\0'});
  return wide;
}

// The value of a version resource's string (such as "FileVersion"): the UTF-16 text after
// the key, its terminator and padding.
std::string VersionString(const std::string& exe, const std::string& key) {
  size_t at = exe.find(Utf16(key) + std::string(2, '\0'));
  if (at == std::string::npos) return {};
  at += Utf16(key).size();
  while (at + 1 < exe.size() && exe[at] == '\0' && exe[at + 1] == '\0') at += 2;
  std::string value;
  for (; at + 1 < exe.size() && (exe[at] != '\0' || exe[at + 1] != '\0'); at += 2) value += exe[at];
  return value;
}

std::vector<std::string> DllImports(const fs::path& dll) {
  const ProgramResult dump = RunCommand({"/usr/bin/x86_64-w64-mingw32-objdump", "-p", dll.string()});
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  std::vector<std::string> imports;
  const std::regex line(R"(\n\s*DLL Name: (\S+))");
  for (std::sregex_iterator it(dump.out.begin(), dump.out.end(), line), end; it != end; ++it) {
    std::string name = (*it)[1];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    imports.push_back(name);
  }
  return imports;
}

class WindowsZip : public package_test::PackageTest {};

TEST_F(WindowsZip, HoldsTheProgramItsLibraryReadmeLicencesAndSamples) {
  const TempDir dir;
  const fs::path folder = UnpackedZip(packages().zip, dir.path());
  for (const char* file : {"tessellaPilotCLI.exe", "libmySQL.dll", "README.txt", "LICENSE.txt", "NOTICES.txt",
                           "COPYING.LIB.txt", "site.conf.example", "samples/README.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
  }
  for (const char* disc : {"BLURAY", "DVD"}) {
    EXPECT_TRUE(package_test::SameTree(SourcePath("samples") / disc, folder / "samples" / disc));
  }
  // The samples' README for Windows users (Windows paths), with CR LF line ends.
  EXPECT_TRUE(ReadFile(folder / "samples" / "README.txt") ==
              WithCrLf(ReadFile(SourcePath("doc/samples-README-windows.txt"))))
      << "samples/README.txt is not doc/samples-README-windows.txt with CR LF line ends";
  // The settings example, and no settings file: the program would read one beside it.
  EXPECT_TRUE(ReadFile(folder / "site.conf.example") == WithCrLf(ReadFile(SourcePath("doc/site.conf.example"))))
      << "site.conf.example is not doc/site.conf.example with CR LF line ends";
  EXPECT_FALSE(fs::exists(folder / "site.conf"));
  ASSERT_TRUE(fs::is_regular_file(folder / "tessellaPilotCLI.exe"));
  EXPECT_LT(fs::file_size(folder / "tessellaPilotCLI.exe"), 4u << 20);
  EXPECT_EQ(VersionString(ReadFile(folder / "tessellaPilotCLI.exe"), "FileVersion"), package_test::ReleaseVersion());
  const std::string readme = ReadFile(folder / "README.txt");
  const size_t line_end = readme.find('\n');
  EXPECT_TRUE(line_end != std::string::npos && line_end > 0 && readme[line_end - 1] == '\r')
      << "README.txt's first line does not end in CR LF";

  const std::vector<std::string> imports = DllImports(folder / "libmySQL.dll");
  const std::vector<std::string> windows_own = {"kernel32.dll", "msvcrt.dll",  "ws2_32.dll", "shlwapi.dll",
                                                "advapi32.dll", "crypt32.dll", "bcrypt.dll", "secur32.dll",
                                                "user32.dll",   "ncrypt.dll"};
  for (const std::string& name : imports) {
    EXPECT_NE(std::find(windows_own.begin(), windows_own.end(), name), windows_own.end())
        << "libmySQL.dll imports " << name << ", which is not Windows' own";
  }
  for (const char* schannel : {"secur32.dll", "crypt32.dll"}) {
    EXPECT_NE(std::find(imports.begin(), imports.end(), schannel), imports.end()) << schannel;
  }
}

TEST_F(WindowsZip, UnderWineShowsAMovieAndWritesANamedExport) {
  const package_test::SampleServer server;
  const TempDir dir;
  const fs::path folder = UnpackedZip(packages().zip, dir.path());
  const package_test::SampleOutputs built = package_test::RunSampleCommands(
      package_test::BuiltProgramOn(server), SourcePath("samples"), dir.path() / "built", server);

  const test_support::WinePrefix prefix;
  ASSERT_TRUE(prefix.ready()) << prefix.error();
  prefix.MapDrive('d', folder / "samples" / "BLURAY");
  test_support::RunOptions run;
  run.cwd = dir.path() / "win";
  fs::create_directories(run.cwd);
  // The Windows library reaches the built-in host "localhost" by TCP.
  run.env.emplace("MYSQL_TCP_PORT", server.server().port());
  std::vector<std::string> movie = package_test::kDemoLogin;
  movie.emplace_back("--mid=1");
  const ProgramResult shown = prefix.Run(folder / "tessellaPilotCLI.exe", movie, "en_US.UTF-8", run);
  EXPECT_TRUE(package_test::ShowsAMovie(shown.out)) << shown.out << shown.err;

  const int logs = server.LogRows();
  std::vector<std::string> named = {"D:", "00800", "--ogg=named"};
  named.insert(named.end(), movie.begin(), movie.end());
  const ProgramResult exported = prefix.Run(folder / "tessellaPilotCLI.exe", named, "en_US.UTF-8", run);
  EXPECT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_TRUE(SameBytes(built.named_export, ReadFile(run.cwd / "named.txt")));
  EXPECT_EQ(server.LogRows() - logs, 1);
}

}  // namespace
