// Console output: every message, listing and help line of the program goes to standard
// output and ends with CR LF, on every system.
#pragma once

#include <functional>
#include <string_view>

namespace common {

// Writes the text unconverted, followed by CR LF.
void WriteLine(std::string_view text);

// Runs an operation whose failure is reported as one line: when it raises an exception,
// the rest of the operation is not done and the exception's message, after `prefix`, is
// written instead.
void RunPrintingFailure(const std::function<void()>& operation);
void RunPrintingFailure(std::string_view prefix, const std::function<void()>& operation);

}  // namespace common
