#include "common/console.h"

#include <exception>
#include <string>

#include "common/error.h"
#include "platform/process.h"

namespace common {

std::string Printable(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F || c1) {
      printable += '?';
      if (c1) ++i;
    } else {
      printable += text[i];
    }
  }
  return printable;
}

void WriteLineAsIs(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  platform::WriteStdout(line);
}

void WriteLine(std::string_view text) { WriteLineAsIs(Printable(text)); }

namespace {

bool& FailureRecord() {
  static bool failure_shown = false;
  return failure_shown;
}

}  // namespace

void WriteNotice(std::string_view text) {
  std::string line = "tessellaPilotCLI: ";
  line += Printable(text);
  line += "\r\n";
  platform::WriteStderr(line);
}

void WriteCause(std::string_view text) {
  FailureRecord() = true;
  WriteNotice(text);
}

void WriteFailureLine(std::string_view text) {
  FailureRecord() = true;
  WriteLine(text);
}

void NoteFailure() { FailureRecord() = true; }

bool FailureShown() { return FailureRecord(); }

void WriteCauseOf(const std::exception& error) {
  if (const auto* with_cause = dynamic_cast<const Error*>(&error); with_cause && !with_cause->cause().empty()) {
    WriteCause(with_cause->cause());
  }
}

void WriteFailure(std::string_view prefix, const std::exception& error) {
  WriteFailureLine(std::string(prefix) + error.what());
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
