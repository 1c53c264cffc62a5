// What the platform implementations share, for posix.cpp and win32.cpp only.
#pragma once

#include <string_view>

namespace platform {

// True when every byte is below 0x80, so the text reads the same in every code page.
bool IsAscii(std::string_view text);

}  // namespace platform
