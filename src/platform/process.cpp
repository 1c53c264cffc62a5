// The part of the process functions that is the same on every system: standard output
// through the C library, which both systems provide.
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

const char kConcealedOption[] = "--pass=";

void WriteStdout(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void FlushStdout() { std::fflush(stdout); }

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void WriteStderr(std::string_view bytes) {
  // Standard output is buffered: what was printed before the cause comes first.
  std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
