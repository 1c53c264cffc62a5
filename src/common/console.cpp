/*
 * Writes program output to the console. Printable walks the text one UTF-8 character at a time and
 * replaces control characters with "?". WriteLine and WriteNotice send the result, ending in CR
 * LF, to standard output or standard error. RunPrintingFailure catches an operation's exception
 * and reports it through WriteFailure. Each failure path sets one static flag, which FailureShown
 * reads.
 */
#include "common/console.h"

#include <exception>
#include <string>

#include "common/error.h"
#include "platform/process.h"
#include "platform/text.h"

namespace common {

namespace {

bool InRange(std::string_view text, std::size_t at, unsigned low, unsigned high) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// The length of the UTF-8 character that begins the text, 0 when none does (a stray or
// cut-off byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t Utf8CharacterLength(std::string_view text) {
  // Lead-byte ranges follow UTF-8's rules. E0 and F0 raise the second byte's lower limit to
  // exclude overlong forms, ED lowers its upper limit to exclude surrogates, and F4 caps the value
  // at U+10FFFF. C0, C1 and F5 upward are never valid leads.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return InRange(text, 1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return InRange(text, 1, low, high) && InRange(text, 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return InRange(text, 1, low, high) && InRange(text, 2, 0x80, 0xBF) && InRange(text, 3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string Printable(std::string_view text, std::uint32_t c1_control_bytes) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8CharacterLength(text.substr(i));
    std::size_t shown_as_question_mark = 0;  // the bytes of a control, shown as one "?"
    if (byte < 0x20 || byte == 0x7F) {
      shown_as_question_mark = 1;
    } else if (length == 2 && byte == 0xC2 && InRange(text, i + 1, 0x80, 0x9F)) {
      shown_as_question_mark = 2;
    } else if (c1_control_bytes != 0 && length == 0) {
      // A surrogate is how a file name keeps a byte its code page does not decode.
      const bool kept_byte = byte == 0xED && InRange(text, i + 1, 0xA0, 0xBF) && InRange(text, i + 2, 0x80, 0xBF);
      // Bit (byte - 0x80) of the mask says whether the console acts on that raw byte; with bit 1
      // set, a lone 0x81 becomes "?".
      const bool control = byte <= 0x9F && (c1_control_bytes >> (byte - 0x80) & 1) != 0;
      shown_as_question_mark = kept_byte ? 3 : control ? 1 : 0;
    }
    if (shown_as_question_mark > 0) {
      printable += '?';
      i += shown_as_question_mark;
    } else {
      // An invalid byte that is no control is copied alone, and the walk goes on at the next byte.
      const std::size_t taken = length == 0 ? 1 : length;
      printable.append(text.substr(i, taken));
      i += taken;
    }
  }
  return printable;
}

std::string Printable(std::string_view text) { return Printable(text, platform::ConsoleC1ControlBytes()); }

void WriteLineAsIs(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  platform::WriteStdout(line);
}

void WriteLine(std::string_view text) { WriteLineAsIs(Printable(text)); }

namespace {

// A function-local static, initialised on first use and shared by every caller in the run.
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
  // Only common::Error carries a cause. Any other exception, or an Error with an empty cause,
  // writes nothing.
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
