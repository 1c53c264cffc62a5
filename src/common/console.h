// Console output: every message, listing and help line of the program goes to standard
// output and ends with CR LF, on every system. Standard error carries only the causes that
// the fixed lines leave out, one line each.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "common/line_out.h"

namespace common {

// The text as the console may show it: every control character (C0 and DEL, and C1 as
// UTF-8 writes it) becomes "?", so that no name, title, path or message that comes from a
// disc, the database or the server can move the cursor, change the window's title or hide
// what was printed. So does each byte 0x80-0x9F outside a UTF-8 character on which the
// console may act (`c1_control_bytes`, platform::ConsoleC1ControlBytes), and, where there
// are such bytes, a byte that a file name's code page did not decode.
std::string Printable(std::string_view text);
std::string Printable(std::string_view text, std::uint32_t c1_control_bytes);

// Writes the text, printable (Printable) but otherwise unconverted, followed by CR LF.
void WriteLine(std::string_view text);

// Writes the text exactly as given, followed by CR LF: only for lines whose control
// characters the program puts there itself.
void WriteLineAsIs(std::string_view text);

// Writes one line to standard error: the program's name, then the text, then CR LF. The
// line names a failure's cause, so the run counts as failed (FailureShown).
void WriteCause(std::string_view text);

// Writes a line to standard error as WriteCause does, for what is no failure: a wait for
// a busy server, names that do not fit a disc's chapters.
void WriteNotice(std::string_view text);

// A fixed failure line on standard output (WriteLine) that counts the run as failed.
void WriteFailureLine(std::string_view text);

// Counts the run as failed, for a failure line written another way (WriteLineAsIs).
void NoteFailure();

// Whether the run has shown a failure: a cause on standard error, a fixed failure line or
// an error's message. Scripts may ask for it as the exit status. The one record the
// console keeps, as a stream keeps its error state.
bool FailureShown();

// The cause of a failure (common::Error::cause), when it has one, on standard error.
void WriteCauseOf(const std::exception& error);

// The line of a failure: its message on standard output, after `prefix`, and its cause
// (common::Error::cause), when it has one, on standard error.
void WriteFailure(std::string_view prefix, const std::exception& error);

// Runs an operation whose failure is reported as one line: when it raises an exception,
// the rest of the operation is not done and the exception's message, after `prefix`, is
// written instead.
void RunPrintingFailure(const std::function<void()>& operation);
void RunPrintingFailure(std::string_view prefix, const std::function<void()>& operation);

}  // namespace common
