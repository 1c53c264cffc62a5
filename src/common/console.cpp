#include "common/console.h"

#include <exception>
#include <string>

#include "common/error.h"
#include "platform/process.h"

namespace common {

void WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  platform::WriteStdout(line);
}

void WriteCause(std::string_view text) {
  std::string line = "tessellaPilotCLI: ";
  line += text;
  line += "\r\n";
  platform::WriteStderr(line);
}

void WriteCauseOf(const std::exception& error) {
  if (const auto* with_cause = dynamic_cast<const Error*>(&error); with_cause && !with_cause->cause().empty()) {
    WriteCause(with_cause->cause());
  }
}

void WriteFailure(std::string_view prefix, const std::exception& error) {
  WriteLine(std::string(prefix) + error.what());
  WriteCauseOf(error);
}

void RunPrintingFailure(const std::function<void()>& operation) { RunPrintingFailure({}, operation); }

void RunPrintingFailure(std::string_view prefix, const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& error) {
    WriteFailure(prefix, error);
  }
}

}  // namespace common
