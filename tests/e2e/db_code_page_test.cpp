// Chapter names from the database in every code page the program's users work in: Linux
// locales of many character sets and Windows ANSI code pages (the .exe under Wine), against
// the real server. Names hold the euro sign, German quotes and dashes, umlauts, Greek,
// Cyrillic and Japanese. In each code page:
// - the OGG, names and XML exports, and the named Blu-ray exports, write the stored UTF-8
//   bytes, whatever the code page holds;
// - the movie information shows every character the console code page has;
// - users whose name or password holds letters of the code page log in with them typed
//   in it, and a title typed in it finds its movie;
// - each export leaves its log row.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/mpls_builder.h"
#include "support/byte_comparison.h"
#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"
#include "support/wine.h"

namespace {

namespace fs = std::filesystem;

using test_support::ChapterRow;
using test_support::DatabaseBlock;
using test_support::MovieRow;
using test_support::ProgramResult;
using test_support::ReadFile;
using test_support::RunOptions;
using test_support::RunProgram;
using test_support::SqlLiteral;
using test_support::TempDir;

struct CodePage {
  const char* name;
  const char* locale;   // LC_ALL of the runs (under Wine it picks the ANSI and OEM code pages)
  const char* system;   // the system code page, as iconv names it
  const char* console;  // the console's code page
};

constexpr CodePage kLinuxCodePages[] = {
    {"UTF8", "C.UTF-8", "UTF-8", "UTF-8"},
    {"Latin1", "de_DE.ISO-8859-1", "ISO-8859-1", "ISO-8859-1"},
    {"Latin9", "de_DE.ISO-8859-15", "ISO-8859-15", "ISO-8859-15"},
    {"Greek", "el_GR.ISO-8859-7", "ISO-8859-7", "ISO-8859-7"},
    {"Turkish", "tr_TR.ISO-8859-9", "ISO-8859-9", "ISO-8859-9"},
    {"Koi8r", "ru_RU.KOI8-R", "KOI8-R", "KOI8-R"},
    {"EucJp", "ja_JP.EUC-JP", "EUC-JP", "EUC-JP"},
};

constexpr CodePage kWindowsCodePages[] = {
    {"1252", "de_DE.UTF-8", "CP1252", "CP850"}, {"1253", "el_GR.UTF-8", "CP1253", "CP737"},
    {"1254", "tr_TR.UTF-8", "CP1254", "CP857"}, {"1251", "ru_RU.UTF-8", "CP1251", "CP866"},
    {"932", "ja_JP.UTF-8", "CP932", "CP932"},
};

// UTF-8 text in `charset`.
std::optional<std::string> InCharset(const std::string& utf8, const std::string& charset) {
  return test_support::ConvertText(utf8, "UTF-8", charset);
}

// The UTF-8 characters of a text.
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> characters;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !characters.empty()) {
      characters.back() += c;
    } else {
      characters.emplace_back(1, c);
    }
  }
  return characters;
}

// A console line as expected: each character in the console's bytes, or nullopt where
// the console code page lacks it and the platform puts its substitute.
using ConsoleLine = std::vector<std::optional<std::string>>;

ConsoleLine InConsole(const std::string& utf8, const CodePage& code_page) {
  ConsoleLine line;
  for (const std::string& character : Characters(utf8)) line.push_back(InCharset(character, code_page.console));
  return line;
}

// Whether `actual` is the line, each substitute being `substitute` or, without one, one
// or two bytes (Windows maps a character to a look-alike of its OEM code page where it
// has one).
bool Matches(std::string_view actual, const ConsoleLine& line, const std::optional<std::string>& substitute,
             size_t piece = 0) {
  if (piece == line.size()) return actual.empty();
  if (line[piece] || substitute) {
    const std::string& bytes = line[piece] ? *line[piece] : *substitute;
    return actual.substr(0, bytes.size()) == bytes && Matches(actual.substr(bytes.size()), line, substitute, piece + 1);
  }
  for (size_t length = 1; length <= 2 && length <= actual.size(); ++length) {
    if (Matches(actual.substr(length), line, substitute, piece + 1)) return true;
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The values of every <ChapterString> of a document, in order.
std::vector<std::string> ChapterStrings(const std::string& xml) {
  std::vector<std::string> strings;
  const std::string open = "<ChapterString>";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    at += open.size();
    strings.push_back(xml.substr(at, xml.find("</ChapterString>", at) - at));
  }
  return strings;
}

// The stored names: one of each kind of letter.
const std::vector<std::string> kCodePageNames = {"Preis 5 €", "Teil 1 – „Anfang“", "Über Größe", "Ωμέγα", "Жизнь",
                                                 "日本語"};

struct User {
  std::string name;
  std::string password;
};

// The movies and users of one block of the database, with the texts the runs expect.
struct Seeded {
  std::vector<User> users;
  std::vector<std::string> titles;  // a movie with each, in fid order from the block's first
  std::string range_listing;        // the listing of all of them
  std::vector<std::string> info;    // the movie information of the first, as UTF-8 lines
  std::string ogg;                  // its OGG chapters, from the database and from the disc alike
  std::string names;                // its names list
};

Seeded Seed(DatabaseBlock& block, int number) {
  Seeded seeded;
  const std::string n = std::to_string(number);
  seeded.users = {{"Jürgen" + n, "Käse-ß"}, {"Γιώργος" + n, "κωδικός"}, {"Юрий" + n, "пароль"},
                  {"Şükrü" + n, "şifre"},   {"太郎" + n, "秘密"},       {"euro" + n, "preis€"}};
  for (const User& user : seeded.users) block.AddUser(user.name, user.password);

  seeded.titles = {"Überfahrt " + n, "Ωκεανός " + n, "Жизнь " + n, "日本の夏 " + n, "Şeker " + n};
  seeded.range_listing = "mid: title/episode playtime type chapters\r\n\r\n";
  for (size_t i = 0; i < seeded.titles.size(); ++i) {
    const int fid = block.Fid(static_cast<int>(i) + 1);
    MovieRow movie{fid, seeded.titles[i]};
    movie.typ = i == 0 ? "1" : "2";
    movie.time = SqlLiteral("01:40:00");
    movie.kaps = i == 0 ? "6" : "1";
    movie.version = "1";
    if (i == 0) {
      movie.folge = SqlLiteral("Teil 1 – „Anfang“");
      movie.notiz = SqlLiteral("Größe € – Ωμέγα Жизнь 日本");
      movie.sprache = SqlLiteral("German");
    }
    block.AddMovie(movie);
    seeded.range_listing += std::to_string(fid) + ": " + seeded.titles[i] + (i == 0 ? " / Teil 1 – „Anfang“" : "") +
                            " 01:40:00 " + (i == 0 ? "Blu-Ray 6" : "DVD 1") + "\r\n";
  }

  const int fid = block.Fid(1);
  std::vector<ChapterRow> chapters;
  seeded.info = {"movie information:",
                 "title   : " + seeded.titles[0],
                 "episode : Teil 1 – „Anfang“",
                 "note    : Größe € – Ωμέγα Жизнь 日本",
                 "type    : Blu-Ray",
                 "language: German",
                 "rank    : ",
                 "playtime: 01:40:00",
                 "editions: 1",
                 "chapters: 6"};
  for (size_t k = 0; k < kCodePageNames.size(); ++k) {
    const std::string start = "00:0" + std::to_string(k) + ":00.000";
    chapters.push_back({1, static_cast<int>(k) + 1, kCodePageNames[k], start + "000000", "", 0});
    seeded.info.push_back(std::to_string(k + 1) + ". " + kCodePageNames[k] + " {" + start + "000000}");
    const std::string chapter = "CHAPTER0" + std::to_string(k);
    seeded.ogg.append(chapter).append("=").append(start).append("\r\n");
    seeded.ogg.append(chapter).append("NAME=").append(kCodePageNames[k]).append("\r\n");
    seeded.names += kCodePageNames[k] + "\r\n";
  }
  block.AddChapters(fid, chapters);
  return seeded;
}

// A disc whose playlist 00800 has six chapters a minute apart, like the first movie.
void WriteDisc(const fs::path& disc) {
  fixtures::MplsPlaylist playlist;
  fixtures::MplsPlayItem item;
  item.out = fixtures::Ticks(600);
  playlist.items.push_back(item);
  for (std::uint32_t k = 0; k < kCodePageNames.size(); ++k)
    playlist.marks.push_back(fixtures::EntryMark(0, fixtures::Ticks(60 * k)));
  fixtures::WriteMpls(disc / "BDMV/PLAYLIST/00800.mpls", playlist);
}

// How one platform's program is started in a code page.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Runs the program with LC_ALL set to the code page's locale in `cwd`; what it printed.
  virtual std::string Run(const CodePage& code_page, const std::vector<std::string>& args, const fs::path& cwd) = 0;
  // The disc folder as the program takes it.
  virtual std::string DiscPath(const fs::path& folder) const = 0;
  // The console's substitute for a character its code page lacks; nullopt where the
  // platform picks a look-alike.
  virtual std::optional<std::string> Substitute() const = 0;
  // The bytes of a file name the program made from a name typed in the code page, as Linux
  // lists it.
  virtual std::string FileNameOnDisk(const std::string& utf8, const CodePage& code_page) const = 0;
};

class LinuxLauncher : public Launcher {
 public:
  explicit LinuxLauncher(std::string server_folder) : server_folder_(std::move(server_folder)) {}
  std::string Run(const CodePage& code_page, const std::vector<std::string>& args, const fs::path& cwd) override {
    RunOptions options;
    options.cwd = cwd;
    options.env.emplace("LC_ALL", code_page.locale);
    return test_support::RunCliOn(server_folder_, args, options);
  }
  std::string DiscPath(const fs::path& folder) const override { return (folder / "BDMV").string(); }
  std::optional<std::string> Substitute() const override { return "?"; }
  // The file system takes the locale's bytes as they are.
  std::string FileNameOnDisk(const std::string& utf8, const CodePage& code_page) const override {
    return InCharset(utf8, code_page.system).value_or(utf8);
  }

 private:
  std::string server_folder_;
};

// The .exe with the Windows client library beside it, under Wine, reaching the server
// by TCP on the built-in host "localhost".
class WineLauncher : public Launcher {
 public:
  WineLauncher(const test_support::WinePrefix& prefix, fs::path program, const std::string& server_folder)
      : prefix_(prefix), program_(std::move(program)) {
    options_.env.emplace("MYSQL_TCP_PORT", test_support::ServerPort(server_folder));
  }
  std::string Run(const CodePage& code_page, const std::vector<std::string>& args, const fs::path& cwd) override {
    RunOptions options = options_;
    options.cwd = cwd;
    // The arguments are typed in the code page; Wine takes them in the locale's UTF-8.
    std::vector<std::string> typed;
    typed.reserve(args.size());
    for (const std::string& arg : args)
      typed.push_back(test_support::ConvertText(arg, code_page.system, "UTF-8").value_or(arg));
    const ProgramResult result = prefix_.Run(program_, typed, code_page.locale, options);
    EXPECT_EQ(result.exit_code, 0);
    test_support::ExpectOnlyCauseLines(result.err);
    return result.out;
  }
  std::string DiscPath(const fs::path& folder) const override {
    return test_support::WinePrefix::WindowsPath(folder / "BDMV");
  }
  std::optional<std::string> Substitute() const override { return std::nullopt; }
  // Wine stores the ANSI name in the locale's UTF-8.
  std::string FileNameOnDisk(const std::string& utf8, const CodePage& /*code_page*/) const override { return utf8; }

 private:
  const test_support::WinePrefix& prefix_;
  fs::path program_;
  RunOptions options_;
};

// Every check of one code page, run with the users and movies of `seeded`.
void CheckCodePage(const CodePage& code_page, Launcher& launcher, const DatabaseBlock& block, const Seeded& seeded) {
  SCOPED_TRACE(std::string("code page ") + code_page.name + " (" + code_page.locale + ")");
  TempDir dir;
  WriteDisc(dir.path() / "disc");

  // Every user whose name and password the code page can type logs in with them and
  // sees the movies; at least one of them has a letter beyond ASCII.
  std::optional<std::pair<std::string, std::string>> login;
  for (const User& user : seeded.users) {
    const auto name = InCharset(user.name, code_page.system);
    const auto password = InCharset(user.password, code_page.system);
    if (!name || !password) continue;
    SCOPED_TRACE("user " + user.name);
    const std::pair<std::string, std::string> typed{"--user=" + *name, "--pass=" + *password};
    EXPECT_EQ(
        launcher.Run(code_page, {typed.first, typed.second, "--range=" + std::to_string(block.Fid(1))}, dir.path()),
        seeded.range_listing);
    if (!login) login = typed;
  }
  ASSERT_TRUE(login) << "no user's name and password in the code page";
  const std::vector<std::string> as_user{login->first, login->second};
  auto with_user = [&](std::vector<std::string> args) {
    args.insert(args.begin(), as_user.begin(), as_user.end());
    return args;
  };

  // A title typed in the code page finds its movie.
  int searched = 0;
  for (size_t i = 0; i < seeded.titles.size(); ++i) {
    const auto title = InCharset(seeded.titles[i], code_page.system);
    if (!title) continue;
    ++searched;
    const std::string fid = std::to_string(block.Fid(static_cast<int>(i) + 1));
    const std::string listing = launcher.Run(code_page, with_user({"--title=" + *title}), dir.path());
    EXPECT_NE(listing.find("\r\n" + fid + ": " + seeded.titles[i] + " "), std::string::npos)
        << test_support::Escaped(listing);
    EXPECT_EQ(Lines(listing).size(), 3u) << test_support::Escaped(listing);
  }
  EXPECT_GT(searched, 0) << "no title with letters of the code page";

  // The movie information in the console's code page.
  const std::vector<std::string> info =
      Lines(launcher.Run(code_page, with_user({"--mid=" + std::to_string(block.Fid(1))}), dir.path()));
  ASSERT_EQ(info.size(), seeded.info.size());
  for (size_t i = 0; i < info.size(); ++i) {
    EXPECT_TRUE(Matches(info[i], InConsole(seeded.info[i], code_page), launcher.Substitute()))
        << "line " << i << ": " << test_support::Escaped(info[i]) << " for " << seeded.info[i];
  }

  // The exports: each file holds the stored names, each export prints nothing and logs.
  const size_t logs_before = block.LogRows().size();
  const std::string mid = "--mid=" + std::to_string(block.Fid(1));
  const std::string disc = launcher.DiscPath(dir.path() / "disc");
  EXPECT_EQ(launcher.Run(code_page, with_user({mid, "--ogg=db"}), dir.path()), "");
  EXPECT_EQ(ReadFile(dir.path() / "db.txt"), seeded.ogg);
  EXPECT_EQ(launcher.Run(code_page, with_user({mid, "--names=db"}), dir.path()), "");
  EXPECT_EQ(ReadFile(dir.path() / "db.txt"), seeded.names);
  EXPECT_EQ(launcher.Run(code_page, with_user({mid, "--xml=db"}), dir.path()), "");
  EXPECT_EQ(ChapterStrings(ReadFile(dir.path() / "db.xml")), kCodePageNames);
  EXPECT_EQ(launcher.Run(code_page, {disc, "00800", "--ogg=bd", as_user[0], as_user[1], mid}, dir.path()), "");
  EXPECT_EQ(ReadFile(dir.path() / "bd.txt"), seeded.ogg);
  EXPECT_EQ(launcher.Run(code_page, {disc, "00800", "--xml=bd", as_user[0], as_user[1], mid}, dir.path()), "");
  EXPECT_EQ(ChapterStrings(ReadFile(dir.path() / "bd.xml")), kCodePageNames);

  // An output name typed in the code page names the file as the user typed it, in the
  // database exports as in the disc exports.
  std::optional<std::string> output_name;
  for (const char* candidate : {"Größe", "Ωμέγα", "Юрий", "名前"}) {
    if (!output_name && InCharset(candidate, code_page.system)) output_name = candidate;
  }
  ASSERT_TRUE(output_name) << "no output name in the code page";
  const std::string typed_name = *InCharset(*output_name, code_page.system);
  const fs::path named_file = dir.path() / launcher.FileNameOnDisk(*output_name, code_page);
  EXPECT_EQ(launcher.Run(code_page, with_user({mid, "--ogg=" + typed_name}), dir.path()), "");
  EXPECT_EQ(ReadFile(named_file.string() + ".txt"), seeded.ogg);
  EXPECT_EQ(launcher.Run(code_page, {disc, "00800", "--xml=" + typed_name, as_user[0], as_user[1], mid}, dir.path()),
            "");
  EXPECT_EQ(ChapterStrings(ReadFile(named_file.string() + ".xml")), kCodePageNames);

  // One row per export, the locale's time text (Greek or Japanese letters in some) in
  // UTF-8 like the rest.
  const auto logs = block.LogRows();
  ASSERT_EQ(logs.size(), logs_before + 7);
  const std::string fid = std::to_string(block.Fid(1));
  const char* const forms[] = {"ogg", "names", "xml", "BD>ogg", "BD>xml", "ogg", "BD>xml"};
  for (size_t i = 0; i < std::size(forms); ++i) {
    const auto& row = logs[logs_before + i];
    EXPECT_EQ(row.at(3), "fid=" + fid + ":down>CLI:" + forms[i]);
    EXPECT_EQ(row.at(2).find('?'), std::string::npos) << test_support::Escaped(row.at(2));
    EXPECT_TRUE(InCharset(row.at(2), "UTF-16LE")) << test_support::Escaped(row.at(2));
  }
}

class LinuxCodePages : public ::testing::TestWithParam<int> {};

TEST_P(LinuxCodePages, NamesIntactAndUsersFound) {
  TESSELLA_NEED_DATABASE();
  const CodePage& code_page = kLinuxCodePages[GetParam()];
  if (std::setlocale(LC_ALL, code_page.locale) == nullptr) {
    GTEST_SKIP() << "locale " << code_page.locale << " not generated (scripts/install-deps does that)";
  }
  std::setlocale(LC_ALL, "C");
  const int number = 231 + GetParam();
  DatabaseBlock block(number);
  const Seeded seeded = Seed(block, number);
  LinuxLauncher launcher(block.server_folder());
  CheckCodePage(code_page, launcher, block, seeded);
}

INSTANTIATE_TEST_SUITE_P(DatabaseCodePage, LinuxCodePages,
                         ::testing::Range(0, static_cast<int>(std::size(kLinuxCodePages))),
                         [](const ::testing::TestParamInfo<int>& param) { return kLinuxCodePages[param.param].name; });

// A program built for per-user accounts connects as the user: the account name and the
// password typed in the code page reach the server's handshake in UTF-8.
TEST(DatabaseCodePage, PerUserAccountsInLinuxCodePages) {
  TESSELLA_NEED_DATABASE();
  test_support::PrivateServer server({"--per-user"});
  DatabaseBlock block(241, server.folder());
  const std::vector<User> users = {{"jürgen241", "Käse-ß"}, {"юрий241", "пароль"}, {"ωμέγα241", "κωδικός€"}};
  std::string add_users;
  for (size_t i = 0; i < users.size(); ++i) {
    add_users += "CALL tessella_add_user(" + SqlLiteral(users[i].name) + "," + SqlLiteral(users[i].password) +
                 ",'localhost'," + std::to_string(2410 + i) + ",0);";
  }
  block.Root(add_users);
  block.AddMovie(MovieRow{block.Fid(1), "Größe 241"});
  const std::string listing =
      "mid: title/episode playtime type chapters\r\n\r\n" + std::to_string(block.Fid(1)) + ": Größe 241   \r\n";

  RunOptions options;
  options.program = TESSELLA_PROGRAM_PER_USER;
  int logins = 0;
  for (const CodePage& code_page : kLinuxCodePages) {
    if (std::setlocale(LC_ALL, code_page.locale) == nullptr) continue;
    std::setlocale(LC_ALL, "C");
    options.env["LC_ALL"] = code_page.locale;
    for (const User& user : users) {
      const auto name = InCharset(user.name, code_page.system);
      const auto password = InCharset(user.password, code_page.system);
      if (!name || !password) continue;
      SCOPED_TRACE(std::string(code_page.name) + ", user " + user.name);
      EXPECT_EQ(test_support::RunCliOn(
                    server.folder(),
                    {"--user=" + *name, "--pass=" + *password, "--range=" + std::to_string(block.Fid(1))}, options),
                listing);
      ++logins;
    }
  }
  EXPECT_GE(logins, 7);
}

// The Windows code pages, one Wine prefix for all of them: LC_ALL chooses the code page
// of each run.
TEST(DatabaseCodePage, WindowsCodePagesUnderWine) {
  TESSELLA_NEED_DATABASE();
  const fs::path exe = test_support::WindowsProgram();
  const fs::path client = test_support::WindowsClientLibrary();
  if (exe.empty() || client.empty()) {
    GTEST_SKIP() << "needs the cross-built .exe (TESSELLA_WINDOWS_EXE) and TESSELLA_WINE_CLIENT_DLL";
  }
  TempDir dir;
  fs::create_directories(dir.path() / "prog");
  fs::copy_file(exe, dir.path() / "prog/tessellaPilotCLI.exe");
  fs::copy_file(client, dir.path() / "prog/libmySQL.dll");

  test_support::WinePrefix prefix;
  ASSERT_TRUE(prefix.ready()) << prefix.error();

  const int number = 240;
  DatabaseBlock block(number);
  const Seeded seeded = Seed(block, number);
  WineLauncher launcher(prefix, dir.path() / "prog/tessellaPilotCLI.exe", block.server_folder());
  for (const CodePage& code_page : kWindowsCodePages) CheckCodePage(code_page, launcher, block, seeded);
}

}  // namespace
