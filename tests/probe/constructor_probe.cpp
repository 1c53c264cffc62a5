// A shared library whose constructor records that it ran: it appends the process's
// command line, as the process list shows it at that moment, to the file that the
// environment variable TESSELLA_PROBE_FILE names. Planted beside the program as its
// client library, or preloaded (LD_PRELOAD) as the earliest code of another party that
// a process runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

[[gnu::constructor]] void RecordCommandLine() {
  const char* file = std::getenv("TESSELLA_PROBE_FILE");
  if (file == nullptr) return;
  char line[4096];
  ssize_t length = 0;
  const int in = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    length = read(in, line, sizeof line);
    close(in);
  }
  const int out = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (out < 0) return;
  if (length > 0 && write(out, line, static_cast<size_t>(length)) != length) length = 0;
  close(out);
}

}  // namespace
