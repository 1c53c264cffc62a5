// A chapter database server that is not in its right mind, for the benchmarks (scripts/bench
// hostile): serves one named misbehaviour of tests/support/fake_server.h on 127.0.0.1,
// prints its port, and serves until its standard input ends.
//
//   hostile_server columns|title|names|greeting|silence|rows|results|commit
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "support/fake_server.h"

namespace {

using test_support::AnswerAllBut;
using test_support::ChapterDatabaseAnswer;
using test_support::FakeMySqlServerOptions;
using test_support::FakeRow;
using test_support::FakeValue;
using test_support::Reply;

constexpr std::string_view kNames = "columns|title|names|greeting|silence|rows|results|commit";

std::vector<std::string> Columns(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= count; ++i) names.push_back("c" + std::to_string(i));
  return names;
}

// The misbehaviour of each name: the plausible chapter database but for one answer.
bool Misbehaviour(std::string_view name, FakeMySqlServerOptions& options) {
  const Reply chapters = ChapterDatabaseAnswer("SELECT * FROM kapitel WHERE k_fid='1' ORDER BY version,kapnr;");
  options.answer = [](const std::string& statement, int) { return ChapterDatabaseAnswer(statement); };
  if (name == "columns") {
    // 4,000 columns by 10,000 rows of empty values, as the movie's row.
    options.answer =
        AnswerAllBut("SELECT * FROM filme ",
                     Reply::Generated(Columns(4000), 10000, [](std::size_t) { return FakeRow(4000, FakeValue("")); }));
  } else if (name == "title") {
    options.answer = AnswerAllBut(
        "SELECT * FROM filme ",
        Reply::Rows({"fid", "title", "folge", "notiz", "typ", "sprache", "rang", "time", "version", "kaps"},
                    {{"1", FakeValue::Repeated('t', 16000000), "", "", "2", "English", "1", "01:30:00", "1", "3"}}));
  } else if (name == "names") {
    options.answer = AnswerAllBut("SELECT kapname,stime,version,hidden FROM kapitel ",
                                  Reply::Generated({"kapname", "stime", "version", "hidden"}, 10000, [](std::size_t) {
                                    return FakeRow{FakeValue::Repeated('n', 1650), "00:00:01.000000000", "1", "0"};
                                  }));
  } else if (name == "greeting") {
    options.trickle_greeting = true;
  } else if (name == "silence") {
    options.answer = AnswerAllBut("SELECT uid,level FROM users ", Reply::Silence());
  } else if (name == "rows") {
    options.answer = AnswerAllBut("SELECT * FROM kapitel ", chapters.Trickled());
  } else if (name == "results") {
    options.answer = AnswerAllBut("SELECT * FROM kapitel ", chapters.Endless());
  } else if (name == "commit") {
    // The log row's commit goes unanswered on the first connection; a new one finds it written.
    options.answer = [](const std::string& statement, int connection) {
      if (connection == 1 && statement.rfind("COMMIT", 0) == 0) return Reply::Silence();
      return ChapterDatabaseAnswer(statement);
    };
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  FakeMySqlServerOptions options;
  if (argc != 2 || !Misbehaviour(argv[1], options)) {
    std::cerr << "usage: hostile_server " << kNames << "\n";
    return 2;
  }
  const test_support::FakeMySqlServer server(options);
  std::cout << server.port() << std::endl;
  while (std::getchar() != EOF) {
  }
  return 0;
}
