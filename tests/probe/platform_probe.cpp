// A small program over the platform layer's file functions, cross-built with the Windows
// program so that tests run the Windows code under Wine:
//   platform_probe separator            prints the path separator the layer was built with
//   platform_probe replace PATH HEX     ReplaceFile(PATH, bytes): prints "replaced" or "refused"
//   platform_probe read PATH MAX        ReadWholeFile(PATH, MAX): prints "read HEX",
//                                       "cannot-open" or "too-large"
// Bytes travel as hex, so that any byte (NUL, CR, LF, 0xFF) passes the command line.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/process.h"
#include "probe/hex.h"

namespace {

std::string Run(const std::string& command, const std::string& path, const std::string& value) {
  if (command == "replace") {
    const std::optional<std::string> bytes = probe::FromHex(value);
    if (!bytes) return std::string();
    return platform::ReplaceFile(path, *bytes) ? "replaced" : "refused";
  }
  if (command == "read") {
    std::string content;
    switch (platform::ReadWholeFile(path, std::strtoull(value.c_str(), nullptr, 10), content)) {
      case platform::ReadResult::kRead:
        return "read " + probe::ToHex(content);
      case platform::ReadResult::kCannotOpen:
        return "cannot-open";
      case platform::ReadResult::kTooLarge:
        return "too-large";
    }
  }
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitialiseProcess();
  std::string result;
  if (argc == 2 && std::string_view(argv[1]) == "separator") result = std::string(1, platform::kPathSeparator);
  if (argc == 4) result = Run(argv[1], argv[2], argv[3]);
  if (result.empty()) {
    platform::WriteStdout("usage: platform_probe separator | replace PATH HEX | read PATH MAX\n");
    return 2;
  }
  platform::WriteStdout(result + "\n");
  platform::FlushStdout();
  return 0;
}
