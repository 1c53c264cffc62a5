// A crowd exporting at the same moment: named Blu-ray exports started all at once, each of
// its own movie (so that each log row says which export wrote it), against a chapter
// database prepared in one test's block.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace test_support {

class ExportBurst {
 public:
  // Adds a user and `count` movies with one named chapter each to the block, and writes a
  // disc folder with one playlist.
  ExportBurst(DatabaseBlock& block, int count);

  // Starts the `count` exports at once, the program and its environment from `options`,
  // and waits for all of them. Each export writes out<i>.txt in a folder of its own.
  void Run(const RunOptions& options);

  // Exports that printed something (a failure) or wrote no file: "export <i>: <output>".
  std::vector<std::string> Failures() const;

  // Each export's log rows counted by the block's log texts, for every export with a
  // count other than one: "export <i>: <n> log rows". Also names log rows of no export.
  std::vector<std::string> LogRowsNotOnePerExport() const;

 private:
  std::string LogText(int i) const;

  DatabaseBlock& block_;
  int count_;
  std::string user_;
  TempDir folder_;
  std::vector<ProgramResult> results_;
};

// Runs every argument list at once, each in a thread of its own, and returns the results
// in the same order.
std::vector<ProgramResult> RunAllAtOnce(const std::vector<std::vector<std::string>>& arg_lists,
                                        const RunOptions& options);

}  // namespace test_support
