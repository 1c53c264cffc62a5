#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "support/test_files.h"

namespace app {
namespace {

// The run's choice of work, made from the command line it is given: what reaches the
// console for the forms that need neither a disc nor the database.
TEST(Application, DispatchFromTheGivenCommandLine) {
  const test_support::TempDir empty_folder;
  const std::string help = test_support::Expected("app/help_english.txt");
  struct Case {
    std::vector<std::string> parameters;
    std::string out;
  } cases[] = {
      {{"-h"}, help},
      {{"-a", "--help"}, help},                           // English wins over German
      {{"/nowhere", "00800", "--help"}, help},            // help before any disc
      {{"--user=x", "--pass=y", "--mid=1", "-h"}, help},  // and before the database
      {{"--", "-h"}, "exception at 00000000:\nInvalid option at position 1: \"\".\r\n"},
      {{"relative/folder"}, ""},  // no drive: nothing at all
      {{empty_folder.path().string()}, "No Bluray or DVD structure detected!\r\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    TtessellaPilotCLI(CommandLine(c.parameters)).Run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.parameters[0];
  }
}

}  // namespace
}  // namespace app
