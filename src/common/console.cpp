#include "common/console.h"

#include <exception>
#include <string>

#include "platform/process.h"

namespace common {

void WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  platform::WriteStdout(line);
}

void RunPrintingFailure(const std::function<void()>& operation) { RunPrintingFailure({}, operation); }

void RunPrintingFailure(std::string_view prefix, const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& error) {
    WriteLine(std::string(prefix) + error.what());
  }
}

}  // namespace common
