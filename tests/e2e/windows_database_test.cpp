// The chapter database from the .exe under Wine, through a real client library: MariaDB
// Connector/C cross-built by scripts/build-windows-client (TESSELLA_WINE_CLIENT_DLL) beside
// a copy of the .exe, and a TLS server of the test's own whose certificate comes from the
// test CA, which the .exe is built to trust. The .exe reaches the built-in host
// "localhost" by TCP on the port in MYSQL_TCP_PORT; the Linux program through the
// server's socket.
// - Movie information goes through the console code page (850 under German) line for line.
// - A wrong password is refused, over a connection that really is encrypted.
// - A named Blu-ray export keeps the database's UTF-8 names in the file and leaves one row
//   in the activity log with the date and the locale's long time format.
// - Servers the .exe cannot verify (another CA's certificate, no TLS) are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/database.h"
#include "support/test_files.h"
#include "support/windows_bench.h"

namespace {

namespace fs = std::filesystem;

using test_support::PrivateServer;
using test_support::ReadFile;
using test_support::RootQuery;
using test_support::RunOptions;
using test_support::SameBytes;
using test_support::SourcePath;
using test_support::WindowsBench;
using test_support::WindowsRun;
using test_support::WinePrefix;

#define TESSELLA_NEED_WINDOWS_CLIENT_LIBRARY()                                                                 \
  do {                                                                                                         \
    TESSELLA_NEED_WINDOWS();                                                                                   \
    TESSELLA_NEED_DATABASE();                                                                                  \
    if (::test_support::WindowsClientLibrary().empty()) GTEST_SKIP() << "TESSELLA_WINE_CLIENT_DLL is not set"; \
  } while (false)

// A copy of the .exe with the Windows client library beside it, run against `server`.
WindowsRun DatabaseProgram(const WindowsBench& bench, const PrivateServer& server) {
  WindowsRun run;
  run.program = WindowsBench::CopyProgram(bench.scratch() / "dbprog");
  fs::copy_file(test_support::WindowsClientLibrary(), run.program.parent_path() / "libmySQL.dll",
                fs::copy_options::overwrite_existing);
  run.env.emplace("MYSQL_TCP_PORT", server.port());
  return run;
}

int Number(const test_support::SqlRows& rows, size_t column = 0) { return std::stoi(rows.at(0).at(column)); }

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%F", &local);
  return date;
}

const std::vector<std::string> kLogin = {"--user=demo", "--pass=demo"};

TEST(WindowsDatabase, MovieInformationLoginOverTlsAndNamedExports) {
  TESSELLA_NEED_WINDOWS_CLIENT_LIBRARY();
  const WindowsBench bench;
  // The log rows show the locales' time formats: those runs go to a prefix of their own,
  // prepared while the server starts and the other checks run.
  auto own_prefix = std::async(std::launch::async, [] { return std::make_unique<WinePrefix>(WinePrefix::Kind::kOwn); });
  const PrivateServer server;
  RootQuery(server.folder(), ReadFile(SourcePath("samples/chapter_database.sql")));
  // A movie whose title, episode, note and chapter names need the code pages.
  RootQuery(server.folder(),
            "INSERT INTO filme (fid, title, folge, notiz, typ, sprache, rang, `time`, version, kaps)"
            "  VALUES (4, 'Größenwahn', 'Folge Ä', 'Café Überlänge', 2, 'German', '6', '01:36:09', 1, 2);"
            "INSERT INTO kapitel (k_fid, version, kapnr, kapname, stime, etime, hidden, ordered)"
            "  VALUES (4, 1, 1, 'Straße', '00:00:00.000000000', '', 0, 0),"
            "         (4, 1, 2, 'Épilogue', '01:30:00.000000000', '', 0, 0);");
  WindowsRun run = DatabaseProgram(bench, server);
  RunOptions on_linux;
  on_linux.env.emplace("MYSQL_UNIX_PORT", server.socket());

  for (const char* mid : {"--mid=1", "--mid=4"}) {
    SCOPED_TRACE(mid);
    std::vector<std::string> args = kLogin;
    args.emplace_back(mid);
    const std::string info = bench.RunLinux(args, on_linux);
    ASSERT_NE(info.find("\nchapters: "), std::string::npos) << "the Linux program showed no movie information";
    const auto in_cp850 = test_support::ConvertText(info, "UTF-8", "CP850");
    ASSERT_TRUE(in_cp850);
    EXPECT_TRUE(SameBytes(*in_cp850, bench.RunWindows(args, run)));
  }

  // The server counts a TLS handshake for each connection: the .exe's, and each reading of
  // the count (the test's own client may use TLS too), which two readings in a row show.
  auto tls_accepts = [&server] {
    return Number(RootQuery(server.folder(), "SHOW GLOBAL STATUS LIKE 'Ssl_accepts'"), 1);
  };
  const int first = tls_accepts();
  const int before = tls_accepts();
  EXPECT_TRUE(SameBytes("The user or password is incorrect.\r\n",
                        bench.RunWindows({"--user=demo", "--pass=falsch", "--mid=1"}, run)));
  EXPECT_EQ(tls_accepts() - before - (before - first), 1) << "TLS connections of the .exe";

  // Each export on both sides; the .exe's log row comes before the Linux program's. The
  // disc is named on drive Z:, which every prefix has.
  const std::unique_ptr<WinePrefix> own = own_prefix.get();
  ASSERT_TRUE(own->ready()) << own->error();
  run.prefix = own.get();
  const struct {
    const char* option;
    const char* locale;
    const char* time;  // the locale's long time format
    const char* file;
  } exports[] = {{"ogg", "de_DE.UTF-8", "[0-9]{2}:[0-9]{2}:[0-9]{2}", "db-bd-named.txt"},
                 // Hour without leading zero, then AM or PM.
                 {"xml", "en_US.UTF-8", "[0-9]{1,2}:[0-9]{2}:[0-9]{2} (AM|PM)", "db-bd-named.xml"}};
  const std::string bdmv = (bench.discs().both / "BDMV").string();
  for (const auto& e : exports) {
    SCOPED_TRACE(e.option);
    const int logs = Number(RootQuery(server.folder(), "SELECT COUNT(*) FROM logs"));
    run.locale = e.locale;
    std::vector<std::string> tail = {"00800", std::string("--") + e.option + "=db-bd-named"};
    tail.insert(tail.end(), kLogin.begin(), kLogin.end());
    tail.emplace_back("--mid=1");
    std::vector<std::string> windows_args = {WinePrefix::WindowsPath(bdmv)};
    std::vector<std::string> linux_args = {bdmv};
    windows_args.insert(windows_args.end(), tail.begin(), tail.end());
    linux_args.insert(linux_args.end(), tail.begin(), tail.end());
    bench.Compare({{std::string("named export ") + e.option, windows_args, linux_args, {{e.file, e.file}}}}, run,
                  on_linux);
    const auto rows = RootQuery(server.folder(), "SELECT l_uid, datum, uhr, log FROM logs ORDER BY lid");
    ASSERT_EQ(rows.size(), static_cast<size_t>(logs) + 2) << "one log row for each side's export";
    const auto& row = rows[rows.size() - 2];
    EXPECT_EQ(row.at(0), "1");
    EXPECT_EQ(row.at(1), Today());
    EXPECT_TRUE(std::regex_match(row.at(2), std::regex(e.time))) << row.at(2);
    EXPECT_EQ(row.at(3), std::string("fid=1:down>CLI:BD>") + e.option);
  }
  // The disc match: the same lines from both programs, for the Blu-ray and the DVD of D:.
  for (const char* folder : {"BDMV", "VIDEO_TS"}) {
    SCOPED_TRACE(folder);
    const std::string disc = (bench.discs().both / folder).string();
    std::vector<std::string> args = kLogin;
    args.push_back("--match=" + disc);
    const std::string lines = bench.RunLinux(args, on_linux);
    EXPECT_NE(lines.find(": fid="), std::string::npos) << lines;
    args.back() = "--match=" + WinePrefix::WindowsPath(disc);
    EXPECT_TRUE(SameBytes(lines, bench.RunWindows(args, run)));
  }
  const std::string ogg = ReadFile(bench.windows_folder() / "db-bd-named.txt");
  EXPECT_NE(ogg.find("\nCHAPTER14NAME=Café Azul\r\n"), std::string::npos) << "the database's UTF-8 names";
  EXPECT_NE(ogg.find("\nCHAPTER21NAME=Epilogue: Über den Dächern\r\n"), std::string::npos);
}

TEST(WindowsDatabase, ServersItCannotVerifyAreRefused) {
  TESSELLA_NEED_WINDOWS_CLIENT_LIBRARY();
  const WindowsBench bench;
  const test_support::TempDir foreign_ca;
  RunOptions script;
  script.program = SourcePath("scripts/private-mariadb");
  ASSERT_EQ(test_support::RunProgram({"ca", foreign_ca.path().string()}, script).exit_code, 0);
  // A certificate for localhost from another CA, and no TLS at all: each refused before
  // the login is sent.
  // Both start at once.
  const struct {
    const char* name;
    std::string option;
    const char* cause;
  } servers[] = {
      {"another CA", "--tls=" + foreign_ca.path().string(), "certificate not trusted: issued by an unknown CA"},
      {"no TLS", "--no-tls", "the server offers no TLS"}};
  std::vector<std::future<std::unique_ptr<PrivateServer>>> started;
  for (const auto& s : servers) {
    started.push_back(
        std::async(std::launch::async, [&s] { return std::make_unique<PrivateServer>(std::vector{s.option}); }));
  }
  for (size_t i = 0; i < std::size(servers); ++i) {
    SCOPED_TRACE(servers[i].name);
    const std::unique_ptr<PrivateServer> server = started[i].get();
    std::vector<std::string> args = kLogin;
    args.emplace_back("--mid=1");
    const test_support::ProgramResult result = bench.RunWindowsWithCause(args, DatabaseProgram(bench, *server));
    EXPECT_TRUE(SameBytes("error: Server connect failed.\r\n", result.out));
    EXPECT_NE(result.err.find("tessellaPilotCLI: cannot connect to the chapter database: localhost:" + server->port() +
                              ": " + servers[i].cause),
              std::string::npos)
        << result.err;
  }
}

// The site settings file beside the .exe (site.conf in the program's folder) names the
// server: its host and port reach the test server with no MYSQL_TCP_PORT, --version shows
// the file used and its values, and a line the program cannot read refuses the file, and
// the database with it, naming the file and the line.
TEST(WindowsDatabase, TheSiteSettingsFileBesideTheProgramNamesTheServer) {
  TESSELLA_NEED_WINDOWS_CLIENT_LIBRARY();
  const WindowsBench bench;
  const PrivateServer server;
  RootQuery(server.folder(), ReadFile(SourcePath("samples/chapter_database.sql")));
  WindowsRun run = DatabaseProgram(bench, server);
  run.env.erase("MYSQL_TCP_PORT");
  const fs::path settings = run.program.parent_path() / "site.conf";
  const std::string shown_path = WinePrefix::WindowsPath(settings);
  test_support::WriteFile(settings, "# the site's server\r\nhost = localhost:" + server.port() + "\r\ntimeout = 7\r\n");

  const std::string version = bench.RunWindows({"--version"}, run);
  for (const std::string& line : {"Site settings: " + shown_path + " (used)", "Servers: localhost:" + server.port(),
                                  std::string("Timeout: 7 s of silence from the server")}) {
    EXPECT_NE(version.find(line), std::string::npos) << version;
  }
  std::vector<std::string> args = kLogin;
  args.emplace_back("--mid=1");
  const test_support::ProgramResult info = bench.RunWindowsWithCause(args, run);
  EXPECT_NE(info.out.find("\nchapters: "), std::string::npos) << info.out << info.err;

  test_support::WriteFile(settings, "host = localhost\nport = x\n");
  run.cause_start = "the site settings file " + shown_path + " is refused: line 2: port must be a number";
  EXPECT_TRUE(SameBytes("error: Server connect failed.\r\n", bench.RunWindowsWithCause(args, run).out));
}

// A server that is not there (its port refused) is reported within seconds, under Wine too.
TEST(WindowsDatabase, AServerNotThereIsReportedInSeconds) {
  TESSELLA_NEED_WINDOWS_CLIENT_LIBRARY();
  const WindowsBench bench;
  std::string port;
  {
    // A port a server had a moment ago: nothing listens there now.
    const PrivateServer gone;
    port = gone.port();
  }
  WindowsRun run;
  run.program = WindowsBench::CopyProgram(bench.scratch() / "dbprog-gone");
  fs::copy_file(test_support::WindowsClientLibrary(), run.program.parent_path() / "libmySQL.dll",
                fs::copy_options::overwrite_existing);
  run.env.emplace("MYSQL_TCP_PORT", port);
  std::vector<std::string> args = kLogin;
  args.emplace_back("--mid=1");
  const auto start = std::chrono::steady_clock::now();
  const test_support::ProgramResult result = bench.RunWindowsWithCause(args, run);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(SameBytes("error: Server connect failed.\r\n", result.out));
  EXPECT_NE(result.err.find("localhost:" + port + ": connection refused"), std::string::npos) << result.err;
  EXPECT_LT(seconds, 10.0);
  std::cout << "a refused port reported by the .exe under Wine in " << seconds << " s\n";
}

}  // namespace
