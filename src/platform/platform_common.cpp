// The part of the platform layer that is the same on every system: standard output
// through the C library, which both systems provide.
#include "platform/platform_common.h"

#include <cstdio>

#include "platform/platform.h"

namespace platform {

const char kConcealedOption[] = "--pass=";

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void WriteStdout(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void FlushStdout() { std::fflush(stdout); }

}  // namespace platform
