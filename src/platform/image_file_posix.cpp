// Disc image files and block devices on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/image_file.h"

namespace platform {

std::optional<ImageFile> ImageFile::Open(const std::string& path) {
  // Non-blocking, so that a FIFO named here cannot hold the program up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::int64_t size = -1;
  if (fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode)) size = st.st_size;
    // A block device reports no size in stat; its end is where a seek to the end lands.
    if (S_ISBLK(st.st_mode)) size = lseek(fd, 0, SEEK_END);
  }
  if (size < 0) {
    close(fd);
    return std::nullopt;
  }
  return ImageFile(fd, size);
}

bool ImageFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t n = pread(static_cast<int>(handle_), out, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform
