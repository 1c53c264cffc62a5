// Disc image files on Windows.
#include "platform/image_file.h"
#include "platform/win32.h"

namespace platform {

std::optional<ImageFile> ImageFile::Open(const std::string& path) {
  // Others may read the image meanwhile but not write it. A folder cannot be opened
  // this way, and only a file on a disk (no pipe, no console) is accepted.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    CloseHandle(file);
    return std::nullopt;
  }
  return ImageFile(FromHandle(file), size.QuadPart);
}

bool ImageFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD n = 0;
    if (!ReadFile(ToHandle(handle_), out, chunk, &n, &at) || n == 0) return false;
    out += n;
    offset += n;
    count -= n;
  }
  return true;
}

}  // namespace platform
