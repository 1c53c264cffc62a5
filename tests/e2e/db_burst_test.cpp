// Many users exporting at the same moment against one server whose account takes 20
// connections: every export waits its turn, succeeds and is logged exactly once; and a
// program built with a server list gets past a server that refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/database.h"
#include "support/export_burst.h"
#include "support/run_program.h"

namespace {

using test_support::DatabaseBlock;
using test_support::ExportBurst;
using test_support::RunOptions;

TEST(DatabaseBurst, TwoHundredNamedExportsAtOnceAllSucceedWithOneLogRowEach) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(191);
  ExportBurst burst(block, 200);
  RunOptions options;
  options.env.emplace("MYSQL_UNIX_PORT", block.server_folder() + "/sock");
  burst.Run(options);
  EXPECT_EQ(burst.Failures(), std::vector<std::string>{});
  EXPECT_EQ(burst.LogRowsNotOnePerExport(), std::vector<std::string>{});
}

// The list "127.0.0.1:1,localhost": port 1 refuses, the socket serves. Each run starts at
// a random entry of the list; every one gets through.
TEST(DatabaseBurst, ServerListGetsPastARefusingServer) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(192);
  ExportBurst burst(block, 12);
  RunOptions options;
  options.program = TESSELLA_PROGRAM_LIST;
  options.env.emplace("MYSQL_UNIX_PORT", block.server_folder() + "/sock");
  burst.Run(options);
  EXPECT_EQ(burst.Failures(), std::vector<std::string>{});
  EXPECT_EQ(burst.LogRowsNotOnePerExport(), std::vector<std::string>{});
}

}  // namespace
