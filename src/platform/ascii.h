// Text that reads the same in every code page (for src/platform/ only).
#pragma once

#include <string_view>

namespace platform {

// True when every byte is below 0x80, so the text reads the same in every code page.
inline bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace platform
