// PrivateFile on Linux: an anonymous file in memory (memfd), sealed against every change
// once written, and opened by the library through /proc/self/fd.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

bool WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::optional<PrivateFile> PrivateFile::Create(std::string_view bytes) {
  const int fd = memfd_create("tessella-private", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return std::nullopt;
  PrivateFile file(fd, "/proc/self/fd/" + std::to_string(fd));
  constexpr int kSealed = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  // Without /proc the library could not open it by that name.
  if (!WriteAllBytes(fd, bytes) || fcntl(fd, F_ADD_SEALS, kSealed) != 0 || access(file.path_.c_str(), R_OK) != 0) {
    return std::nullopt;
  }
  return file;
}

PrivateFile::PrivateFile(PrivateFile&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(path_, other.path_);
  return *this;
}

PrivateFile::~PrivateFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace platform
