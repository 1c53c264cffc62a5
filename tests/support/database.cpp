/*
 * Reaches the test MariaDB server by running its command-line client as root over the server's
 * socket and parsing the tab-separated output into rows of text. RootQuery ties the pieces
 * together: ChapterSchema finds the one non-system schema once per server folder and caches it,
 * RunClient retries while the server reports too many connections, and ParseRows splits lines and
 * tabs. DatabaseBlock claims its block in a table of the mysql schema and clears its movie and
 * user ranges before the seeding methods add rows. PrivateServer starts and stops a server of its
 * own through a script.
 */
#include "support/database.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "support/run_program.h"
#include "support/test_files.h"

namespace test_support {

namespace {

const char* const kClient = "/usr/bin/mariadb";
const char* const kSystemSchemas[] = {"information_schema", "mysql", "performance_schema", "sys"};

ProgramResult RunClient(const std::string& server_folder, const std::vector<std::string>& extra) {
  // --batch, --raw and --skip-column-names make the output plain lines of tab-separated values
  // with no header line, which is what ParseRows expects.
  std::vector<std::string> args{"--no-defaults",
                                "--socket=" + server_folder + "/sock",
                                "--user=root",
                                "--default-character-set=utf8mb4",
                                "--batch",
                                "--raw",
                                "--skip-column-names"};
  args.insert(args.end(), extra.begin(), extra.end());
  RunOptions options;
  options.program = kClient;
  // A burst of exports in another test can fill every connection slot of the server for a
  // moment ("Too many connections"); the statements have not run then, so asking again is safe.
  for (int attempt = 1;; ++attempt) {
    ProgramResult result = RunProgram(args, options);
    if (result.exit_code == 0) return result;
    // Only error 1040 is asked again, up to 50 attempts with 200 ms between them, about ten
    // seconds; any other failure throws at once with the client's standard error.
    if (attempt == 50 || result.err.find("ERROR 1040 ") == std::string::npos) {
      throw std::runtime_error("mariadb client failed: " + result.err);
    }
    usleep(200 * 1000);
  }
}

// A trailing newline ends the last row without adding an empty one, because start then reaches the
// size; an empty text gives no rows, and an empty line in the middle gives one empty field.
SqlRows ParseRows(const std::string& text) {
  SqlRows rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> row;
    const std::string line = text.substr(start, end - start);
    size_t field_start = 0;
    for (;;) {
      size_t tab = line.find('\t', field_start);
      // The field runs to the next tab or to the end of the line, so "1\t\tx" gives 1, an empty
      // field and x.
      row.push_back(line.substr(field_start, tab == std::string::npos ? std::string::npos : tab - field_start));
      if (tab == std::string::npos) break;
      field_start = tab + 1;
    }
    rows.push_back(std::move(row));
    start = end + 1;
  }
  return rows;
}

}  // namespace

std::string ServiceFolder(const char* service) { return std::string(TESSELLA_TEST_SERVICES_DIR) + "/" + service; }

std::string TestServerFolder() {
  const std::string folder = ServiceFolder("server");
  // Empty when the socket file is missing, which TESSELLA_NEED_DATABASE takes as a server that is
  // not running.
  return std::filesystem::exists(folder + "/sock") ? folder : "";
}

bool DatabaseRequired() { return std::filesystem::exists(ServiceFolder("server")); }

std::string ChapterSchema(const std::string& server_folder) {
  // Kept for the life of the test program, so SHOW DATABASES runs once per server folder.
  static std::map<std::string, std::string> known;
  auto found = known.find(server_folder);
  if (found != known.end()) return found->second;
  for (const auto& row : ParseRows(RunClient(server_folder, {"-e", "SHOW DATABASES"}).out)) {
    bool system = false;
    for (const char* name : kSystemSchemas) system = system || row.at(0) == name;
    // The first listed schema that is not a system schema is taken; the assignment both caches it
    // and yields the name.
    if (!system) return known[server_folder] = row.at(0);
  }
  throw std::runtime_error("no chapter schema on the server in " + server_folder);
}

SqlRows RootQuery(const std::string& server_folder, const std::string& sql) {
  return ParseRows(RunClient(server_folder, {"--database=" + ChapterSchema(server_folder), "-e", sql}).out);
}

std::string SqlLiteral(std::string_view value) {
  std::string literal = "'";
  for (char c : value) {
    // Quotes and backslashes get a backslash in front, so O'Neil becomes 'O\'Neil'.
    if (c == '\'' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "'";
}

DatabaseBlock::DatabaseBlock(int block, std::string server_folder)
    : block_(block), server_folder_(std::move(server_folder)) {
  // The server remembers each block's test (in its own system schema, out of the chapter
  // schema's way), so two tests given the same block by hand fail instead of clashing.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test the name is "(no test)", so all such callers share one owner name.
  const std::string test_name =
      test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(no test)");
  // INSERT IGNORE keeps an existing owner, so the SELECT, the only statement here that yields
  // rows, returns whoever claimed the block first.
  const SqlRows owner = Root(
      "CREATE TABLE IF NOT EXISTS mysql.tessella_test_blocks (block INT PRIMARY KEY, test VARCHAR(255) NOT NULL);"
      "INSERT IGNORE INTO mysql.tessella_test_blocks VALUES (" +
      std::to_string(block_) + "," + SqlLiteral(test_name) +
      ");"
      "SELECT test FROM mysql.tessella_test_blocks WHERE block=" +
      std::to_string(block_) + ";");
  // The same test coming again, in this run or a later one, finds its own name and goes on; a
  // different name throws.
  if (owner.empty() || owner[0].at(0) != test_name) {
    throw std::runtime_error("database block " + std::to_string(block_) + " is taken by " +
                             (owner.empty() ? std::string("?") : owner[0].at(0)));
  }
  // With block 3 the movie range is "3000 AND 3999" and the user range "30 AND 39", ready for
  // BETWEEN.
  const std::string movies = std::to_string(Fid(0)) + " AND " + std::to_string(Fid(999));
  const std::string users = std::to_string(block_ * 10) + " AND " + std::to_string(block_ * 10 + 9);
  // The general query log shows the tests what the server received.
  Root(
      "SET GLOBAL log_output='TABLE'; SET GLOBAL general_log=1;"
      "DELETE FROM kapitel WHERE k_fid BETWEEN " +
      movies + "; DELETE FROM filme WHERE fid BETWEEN " + movies + "; DELETE FROM logs WHERE l_uid BETWEEN " + users +
      "; DELETE FROM users WHERE uid BETWEEN " + users + ";");
}

int DatabaseBlock::AddUser(const std::string& name, const std::string& password) {
  // next_user_ runs from 0 to 9, so the tenth call gives uid block * 10 + 9 and an eleventh throws
  // before touching the server.
  if (next_user_ > 9) throw std::runtime_error("a block holds ten users");
  const int uid = block_ * 10 + next_user_++;
  Root("INSERT INTO users (uid,user,pass,level) VALUES (" + std::to_string(uid) + "," + SqlLiteral(name) + "," +
       SqlLiteral(password) + ",1);");
  return uid;
}

void DatabaseBlock::AddMovie(const MovieRow& m) {
  // REPLACE overwrites a movie row with the same fid; only the title is quoted here, and the other
  // fields go in as the SQL expressions MovieRow holds.
  Root("REPLACE INTO filme (fid,title,folge,notiz,typ,sprache,rang,time,version,kaps) VALUES (" +
       std::to_string(m.fid) + "," + SqlLiteral(m.title) + "," + m.folge + "," + m.notiz + "," + m.typ + "," +
       m.sprache + "," + m.rang + "," + m.time + "," + m.version + "," + m.kaps + ");");
}

void DatabaseBlock::AddChapters(int fid, const std::vector<ChapterRow>& chapters) {
  if (chapters.empty()) return;
  // Chapters belong to a movie: without a row in filme the exports refuse the number.
  Root("INSERT IGNORE INTO filme (fid,title) VALUES (" + std::to_string(fid) + ",'');");
  // All chapters go in one multi-row INSERT, with the name and times quoted and the numbers
  // written as integers.
  std::string sql = "INSERT INTO kapitel (k_fid,version,kapnr,kapname,stime,etime,hidden,ordered) VALUES ";
  for (size_t i = 0; i < chapters.size(); ++i) {
    const ChapterRow& c = chapters[i];
    if (i > 0) sql += ",";
    sql += "(" + std::to_string(fid) + "," + std::to_string(c.version) + "," + std::to_string(c.kapnr) + "," +
           SqlLiteral(c.kapname) + "," + SqlLiteral(c.stime) + "," + SqlLiteral(c.etime) + "," +
           std::to_string(c.hidden) + "," + std::to_string(c.ordered) + ")";
  }
  Root(sql + ";");
}

SqlRows DatabaseBlock::LogRows() const {
  return Root("SELECT l_uid,datum,uhr,log FROM logs WHERE l_uid BETWEEN " + std::to_string(block_ * 10) + " AND " +
              std::to_string(block_ * 10 + 9) + " ORDER BY lid;");
}

// First finds the highest thread id among Query entries of the program's account (user_host
// starting with the schema name and "[") whose text contains the marker, then returns every Query
// entry of that thread; MAX gives NULL when nothing matched, and the list is then empty.
std::vector<std::string> SessionStatements(const std::string& server_folder, const std::string& marker) {
  const std::string account = ChapterSchema(server_folder);
  const std::string from_account = "command_type='Query' AND user_host LIKE " + SqlLiteral(account + "[%");
  const SqlRows thread = RootQuery(server_folder, "SELECT MAX(thread_id) FROM mysql.general_log WHERE " + from_account +
                                                      " AND INSTR(argument," + SqlLiteral(marker) + ")>0;");
  if (thread.empty() || thread[0].at(0) == "NULL") return {};
  std::vector<std::string> statements;
  for (const auto& row : RootQuery(server_folder, "SELECT argument FROM mysql.general_log WHERE " + from_account +
                                                      " AND thread_id=" + thread[0].at(0) + ";")) {
    statements.push_back(row.at(0));
  }
  return statements;
}

std::string RunCliOn(const std::string& server_folder, const std::vector<std::string>& args, RunOptions options) {
  options.env.emplace("MYSQL_UNIX_PORT", server_folder + "/sock");
  return RunCli(args, options);
}

PrivateServer::PrivateServer(const std::vector<std::string>& server_options) {
  char folder[] = "/tmp/tpdbXXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
  RunOptions options;
  options.program = SourcePath("scripts/private-mariadb");
  std::vector<std::string> args{"start", folder_, std::string("--build=") + TESSELLA_BUILD_DIR};
  // TLS with the test CA's server certificate, which the tests' programs verify, unless
  // the test names another certificate or wants none.
  bool tls_named = false;
  for (const std::string& option : server_options) {
    // A bare --tls is dropped, so it leaves the default certificate folder to be added below.
    if (option == "--tls") continue;
    // rfind at position 0 tests for a "--tls=" prefix.
    tls_named = tls_named || option.rfind("--tls=", 0) == 0 || option == "--no-tls";
    args.push_back(option);
  }
  if (!tls_named) args.push_back(std::string("--tls=") + TESSELLA_TEST_TLS_DIR);
  ProgramResult result = RunProgram(args, options);
  if (result.exit_code != 0) {
    // The folder is removed here because no destructor runs for an object whose constructor
    // throws.
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("private server did not start: " + result.err);
  }
}

std::string ServerPort(const std::string& server_folder) {
  std::string text = ReadFile(server_folder + "/port");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string PrivateServer::port() const { return ServerPort(folder_); }

PrivateServer::~PrivateServer() {
  RunOptions options;
  options.program = SourcePath("scripts/private-mariadb");
  // The stop result is not looked at and removal errors go into an error_code, so the destructor
  // does not throw.
  RunProgram({"stop", folder_}, options);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace test_support
