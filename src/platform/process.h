// The running process: its set-up, its command line as the process list shows it, its
// standard output, its own program file and its environment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system the program is built for, as --version names it ("Linux", "Windows").
extern const char kSystemName[];

// Sets up the process: the user's locale, and standard output in binary mode so that
// the CR LF line ends the program writes reach it unchanged.
void InitialiseProcess();

// Overwrites the text of a command-line argument from `offset` on in the process's own
// argument memory, which the process list shows (for a password given on the command
// line): with "x" on Windows; elsewhere with a fixed number of "x" and NULs after them.
// The program keeps its own copy of the parameters.
void ConcealArgument(char* argument, std::size_t offset);

// The option whose value the process list must not show ("--pass="). On Linux with
// glibc the value of every argument that begins with it is concealed before anything
// else in the process runs, before the libraries' constructors and main; argv then points
// at private copies, so main still reads the values. Elsewhere main conceals them with
// ConcealArgument.
extern const char kConcealedOption[];

// Writes bytes to standard output, unconverted.
void WriteStdout(std::string_view bytes);
void FlushStdout();

// Writes bytes to standard error, unconverted and at once; whether standard error is a
// terminal (a person watching, not a file or a pipe).
void WriteStderr(std::string_view bytes);
bool StderrIsTerminal();

// The full path of the running program file, in the system code page.
std::string ProgramFilePath();

// A variable of the process's environment; nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// Sets a variable of the process's own environment, which the libraries it loads read.
void SetProcessEnvironment(const char* name, const char* value);

}  // namespace platform
