// Reading a whole file, with its size bounded before and while it is read.
#include <cstdint>

#include "platform/file_io.h"
#include "platform/files.h"

namespace platform {

ReadResult ReadWholeFile(const std::string& path, std::size_t max_size, std::string& content) {
  // Only a regular file is opened, and without blocking: a FIFO put in its place after
  // this check does not hold the program in the open.
  if (!FileExists(path)) return ReadResult::kCannotOpen;
  const FileHandle file = OpenForRead(path);
  if (file == kNoFile) return ReadResult::kCannotOpen;
  const std::optional<std::int64_t> size = RegularFileSize(file);
  ReadResult result = ReadResult::kRead;
  if (!size) {
    result = ReadResult::kCannotOpen;
  } else if (*size < 0 || static_cast<std::uint64_t>(*size) > max_size) {
    result = ReadResult::kTooLarge;
  }
  if (result != ReadResult::kRead) {
    CloseFile(file);
    return result;
  }
  content.clear();
  content.reserve(static_cast<std::size_t>(*size));
  char buffer[65536];
  for (;;) {
    const std::ptrdiff_t n = ReadSome(file, buffer, sizeof buffer);
    if (n < 0) {
      result = ReadResult::kCannotOpen;
      break;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (static_cast<std::size_t>(n) > max_size - content.size()) {
      result = ReadResult::kTooLarge;
      break;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  CloseFile(file);
  if (result != ReadResult::kRead) content.clear();
  return result;
}

}  // namespace platform
