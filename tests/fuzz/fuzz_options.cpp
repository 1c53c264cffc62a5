// The option check and lookup on any command line (parameters cut at zero bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/options.h"
#include "common/text.h"
#include "fuzz_input.h"

namespace {

constexpr std::size_t kMostParameters = 12;
constexpr std::string_view kLongNames[] = {"user", "pass",  "mid",   "range",     "title", "ogg",
                                           "xml",  "names", "match", "anleitung", "help",  "version"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const app::CommandLine line(fuzz::Pieces(data, size, kMostParameters));
  const std::string error = app::ValidateOptions(line, app::kShortOptions, app::kLongOptions);
  if (error.empty()) {
    // Every long option that passed is a name of the list, with its value when it takes one.
    for (int i = 1; i <= line.ParameterCount(); ++i) {
      const std::string parameter = line.Parameter(i);
      if (!common::StartsWith(parameter, "--")) continue;
      const std::string name = parameter.substr(2, parameter.find('=') - 2);
      bool listed = false;
      for (std::string_view known : kLongNames) listed = listed || name == known;
      fuzz::Check(listed, "a valid long option is a listed name", parameter);
    }
  }
  for (std::string_view name : kLongNames) {
    const bool present = app::OptionPresent(line, name);
    fuzz::Check(present || app::OptionValue(line, name).empty(), "an absent option has no value", name);
  }
  app::OptionPresent(line, 'h', "help");
  app::OptionPresent(line, 'a', "anleitung");
  return 0;
}
