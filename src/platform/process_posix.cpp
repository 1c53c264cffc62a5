// The process on POSIX systems: the locale, the argument memory that the process list
// reads, the program file through /proc and the environment.
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"

namespace platform {

#ifdef __linux__
const char kSystemName[] = "Linux";
#else
const char kSystemName[] = "POSIX";
#endif

void InitialiseProcess() { std::setlocale(LC_ALL, ""); }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

// The argument memory cannot grow or shrink: a concealed value shows as this many "x" and
// NULs for the rest, so that its text no longer tells its length.
constexpr std::size_t kMaskLength = 8;

}  // namespace

// /proc/PID/cmdline and ps read the argument memory of the process itself.
void ConcealArgument(char* argument, std::size_t offset) {
  const std::size_t length = std::strlen(argument);
  for (std::size_t at = offset; at < length; ++at) argument[at] = at - offset < kMaskLength ? 'x' : '\0';
}

#ifdef __GLIBC__
namespace {

// The length of kConcealedOption when `argument` begins with it, otherwise 0.
__attribute__((no_sanitize("address", "undefined"))) std::size_t ConcealedOptionLength(const char* argument) {
  std::size_t length = 0;
  for (; kConcealedOption[length] != '\0'; ++length) {
    if (argument[length] != kConcealedOption[length]) return 0;
  }
  return length;
}

// The process list shows the argument memory from the moment the program starts, and the
// libraries' own start-up code (the C++ runtime's above all) runs before main. glibc calls
// the functions of an executable's pre-initialisation array first of all, with main's
// arguments: this one moves each password argument to memory of its own, points argv at
// the copy and overwrites the value where the process list reads it. It runs before the
// sanitizers and the C runtime are set up, so it calls nothing but the mmap system call.
__attribute__((no_sanitize("address", "undefined"))) void ConcealPasswordsAtStart(int argc, char** argv,
                                                                                  char** /*envp*/) {
  std::size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    if (ConcealedOptionLength(argv[i]) == 0) continue;
    for (const char* c = argv[i]; *c != '\0'; ++c) ++total;
    ++total;
  }
  if (total == 0) return;
  void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;  // main conceals them, a little later
  char* copy = static_cast<char*>(memory);
  for (int i = 1; i < argc; ++i) {
    const std::size_t option_length = ConcealedOptionLength(argv[i]);
    if (option_length == 0) continue;
    char* const start = copy;
    for (std::size_t at = 0; argv[i][at] != '\0'; ++at) {
      *copy++ = argv[i][at];
      if (at >= option_length) argv[i][at] = at - option_length < kMaskLength ? 'x' : '\0';
    }
    *copy++ = '\0';
    argv[i] = start;
  }
}

using StartFunction = void (*)(int, char**, char**);

}  // namespace

[[gnu::section(".preinit_array"), gnu::used]] const StartFunction kConcealAtStart = &ConcealPasswordsAtStart;
#endif

std::string ProgramFilePath() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return std::string();
  path.resize(static_cast<size_t>(n));
  return path;
}

void SetProcessEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

}  // namespace platform
