// A small program over the platform layer's file functions, cross-built with the Windows
// program so that tests run the Windows code under Wine:
//   platform_probe separator            prints the path separator the layer was built with
//   platform_probe replace PATH HEX     ReplaceFile(PATH, bytes): prints "replaced" or "refused"
//   platform_probe read PATH MAX        ReadWholeFile(PATH, MAX): prints "read HEX",
//                                       "cannot-open" or "too-large"
// Bytes travel as hex, so that any byte (NUL, CR, LF, 0xFF) passes the command line.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/process.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool FromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string Run(const std::string& command, const std::string& path, const std::string& value) {
  if (command == "replace") {
    std::string bytes;
    if (!FromHex(value, bytes)) return std::string();
    return platform::ReplaceFile(path, bytes) ? "replaced" : "refused";
  }
  if (command == "read") {
    std::string content;
    switch (platform::ReadWholeFile(path, std::strtoull(value.c_str(), nullptr, 10), content)) {
      case platform::ReadResult::kRead:
        return "read " + ToHex(content);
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
