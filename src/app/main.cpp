// Program entry: one application object runs its step once. The exit code is 0, also
// after a failure (callers rely on it), unless the environment asks for an exit status
// that tells scripts whether the run failed.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "common/console.h"
#include "platform/process.h"

namespace {

// "TESSELLA_EXIT_STATUS=1": exit 1 after a failure, 0 otherwise.
constexpr const char* kExitStatusVariable = "TESSELLA_EXIT_STATUS";

}  // namespace

int main(int argc, char** argv) {
  platform::InitialiseProcess();
  app::CommandLine command_line(std::vector<std::string>(argv + 1, argv + argc));
  // The password stays in the parameters, but no longer shows in the process list (where
  // the platform has not already concealed it before main).
  const std::string_view password_option = platform::kConcealedOption;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).substr(0, password_option.size()) == password_option) {
      platform::ConcealArgument(argv[i], password_option.size());
    }
  }
  {
    app::TtessellaPilotCLI application(std::move(command_line));
    application.Run();
  }
  platform::FlushStdout();
  const bool status_asked = platform::EnvironmentValue(kExitStatusVariable).value_or("") == "1";
  return status_asked && common::FailureShown() ? 1 : 0;
}
