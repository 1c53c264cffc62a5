// The process on Windows: error mode, library search and binary standard output; the
// command line as the process list shows it; the program file and the environment.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "platform/win32.h"

namespace platform {

const char kSystemName[] = "Windows";

void InitialiseProcess() {
  // A drive without a medium yields "not found" instead of a message box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Libraries loaded by the program or by the libraries it loads never come from the
  // current folder or the PATH: only from the application's folder and System32.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The program writes CR LF itself; text mode would turn its LF into CR LF again.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// The process list shows the command line the process was started with (the process's
// own copy in its environment block, which GetCommandLineW and GetCommandLineA return);
// the C runtime's argv is only a copy of it. The value is overwritten in all three.
void ConcealArgument(char* argument, std::size_t offset) {
  const std::size_t length = std::strlen(argument);
  if (offset >= length) return;
  const std::string option(argument, offset);
  const std::string value(argument + offset);
  std::memset(argument + offset, 'x', length - offset);
  const auto overwrite = [](auto* line, const auto& needle, std::size_t skip, auto mask) {
    if (line == nullptr || needle.empty()) return;
    auto text = std::basic_string_view(line);
    for (std::size_t at = text.find(needle); at != text.npos; at = text.find(needle, at + needle.size())) {
      for (std::size_t i = at + skip; i < at + needle.size(); ++i) line[i] = mask;
    }
  };
  const std::wstring wide_option = ToWide(option, CP_ACP);
  overwrite(GetCommandLineW(), wide_option + ToWide(value, CP_ACP), wide_option.size(), L'x');
  overwrite(GetCommandLineA(), option + value, option.size(), 'x');
}

std::string ProgramFilePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    // A full buffer means the path may have been cut: try again with more room.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

// _putenv_s, not SetEnvironmentVariableA: the C runtime's copy, which getenv reads, changes too.
void SetProcessEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

}  // namespace platform
