/*
 * Sets up and runs many exports at once against one DatabaseBlock and checks each of them
 * afterwards. The constructor seeds a user and count movies with one chapter each and writes a
 * playlist; Run starts all exports through RunAllAtOnce and keeps their results. Failures and
 * LogRowsNotOnePerExport then read those results, the output files and the block's log rows, so
 * they are meaningful only after Run.
 */
#include "support/export_burst.h"

#include <exception>
#include <filesystem>
#include <thread>

#include "fixtures/mpls_builder.h"

namespace test_support {

ExportBurst::ExportBurst(DatabaseBlock& block, int count)
    : block_(block), count_(count), user_("burst" + std::to_string(block.Fid(0) / 1000)) {
  block_.AddUser(user_, "pw");
  std::string movies = "INSERT INTO filme (fid,title,sprache) VALUES ";
  std::string chapters = "INSERT INTO kapitel (k_fid,version,kapnr,kapname) VALUES ";
  // Export i uses movie Fid(i), so with block 4 the movies are 4000 up to 4000 + count - 1, all
  // sent in one Root call.
  for (int i = 0; i < count_; ++i) {
    const std::string fid = std::to_string(block_.Fid(i));
    movies += (i > 0 ? ",(" : "(") + fid + ",'Crowd','English')";
    chapters += (i > 0 ? ",(" : "(") + fid + ",1,1,'Start')";
  }
  block_.Root(movies + ";" + chapters + ";");
  fixtures::WriteOneChapterMpls(folder_ / "disc/BDMV/PLAYLIST/00800.mpls", 600);
}

void ExportBurst::Run(const RunOptions& options) {
  std::vector<std::vector<std::string>> arg_lists;
  arg_lists.reserve(static_cast<std::size_t>(count_));
  for (int i = 0; i < count_; ++i) {
    arg_lists.push_back({folder_ / "disc/BDMV", "00800", "--ogg=" + (folder_ / ("out" + std::to_string(i))),
                         "--user=" + user_, "--pass=pw", "--mid=" + std::to_string(block_.Fid(i))});
  }
  RunOptions with_locale = options;
  with_locale.env.emplace("LC_ALL", "C.UTF-8");
  results_ = RunAllAtOnce(arg_lists, with_locale);
}

std::vector<std::string> ExportBurst::Failures() const {
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < results_.size(); ++i) {
    const bool written = std::filesystem::exists(folder_ / ("out" + std::to_string(i) + ".txt"));
    // An export counts as failed when it printed anything on either stream, exited other than 0,
    // or left no out<i>.txt.
    if (!results_[i].out.empty() || !results_[i].err.empty() || results_[i].exit_code != 0 || !written) {
      failures.push_back("export " + std::to_string(i) + ": " + results_[i].out + results_[i].err);
    }
  }
  return failures;
}

std::string ExportBurst::LogText(int i) const { return "fid=" + std::to_string(block_.Fid(i)) + ":down>CLI:BD>ogg"; }

std::vector<std::string> ExportBurst::LogRowsNotOnePerExport() const {
  std::map<std::string, int> rows_by_text;
  // Log rows are counted by their text, the fourth column.
  for (const auto& row : block_.LogRows()) ++rows_by_text[row.at(3)];
  std::vector<std::string> wrong;
  for (int i = 0; i < count_; ++i) {
    const auto found = rows_by_text.find(LogText(i));
    const int rows = found == rows_by_text.end() ? 0 : found->second;
    if (rows != 1) wrong.push_back("export " + std::to_string(i) + ": " + std::to_string(rows) + " log rows");
    // Erasing each matched text leaves only rows that match no export, which the loop below
    // reports as foreign.
    if (found != rows_by_text.end()) rows_by_text.erase(found);
  }
  for (const auto& [text, rows] : rows_by_text) wrong.push_back(text + ": " + std::to_string(rows) + " foreign rows");
  return wrong;
}

std::vector<ProgramResult> RunAllAtOnce(const std::vector<std::vector<std::string>>& arg_lists,
                                        const RunOptions& options) {
  std::vector<ProgramResult> results(arg_lists.size());
  std::vector<std::thread> threads;
  threads.reserve(arg_lists.size());
  for (std::size_t i = 0; i < arg_lists.size(); ++i) {
    // Each thread writes only its own slot of results, so no lock is needed; an exception becomes
    // that slot's err text and leaves the rest default-constructed.
    threads.emplace_back([&, i] {
      try {
        results[i] = RunProgram(arg_lists[i], options);
      } catch (const std::exception& error) {
        results[i].err = error.what();
      }
    });
  }
  // Every thread is joined before returning because each one holds results, arg_lists and options
  // by reference.
  for (std::thread& thread : threads) thread.join();
  return results;
}

}  // namespace test_support
