// What the Windows files of the platform layer share (for src/platform/*_win32.cpp only):
// windows.h without its clutter, the one cast of GetProcAddress's symbols, handles as
// the layer's opaque integers, and text in UTF-16.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h maps ReplaceFile to ReplaceFileA; ours is platform::ReplaceFile.
#undef ReplaceFile

#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace platform {

// GetProcAddress hands out every symbol as one function pointer type; this is the one
// place that turns it into the type the symbol really has.
template <typename Target>
Target FunctionCast(FARPROC symbol) {
  static_assert(sizeof(Target) == sizeof symbol);
  Target target;
  std::memcpy(&target, &symbol, sizeof target);
  return target;
}

// A HANDLE as the layer holds it, and back; INVALID_HANDLE_VALUE is kNoFile.
inline FileHandle FromHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }
inline HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }  // NOLINT(performance-no-int-to-ptr)

// Text in `code_page` to UTF-16. Invalid sequences become U+FFFD.
std::wstring ToWide(std::string_view text, UINT code_page);

}  // namespace platform
