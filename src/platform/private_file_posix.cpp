// Private files on Linux: an anonymous file in memory (memfd), sealed against every
// change once written, and opened by the library through /proc/self/fd.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "platform/private_file.h"

namespace platform {

std::optional<PrivateFile> PrivateFile::Create(std::string_view bytes) {
  const int fd = memfd_create("tessella-private", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return std::nullopt;
  PrivateFile file(fd, "/proc/self/fd/" + std::to_string(fd));
  constexpr int kSealed = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  // Without /proc the library could not open it by that name.
  if (!WriteAll(fd, bytes) || fcntl(fd, F_ADD_SEALS, kSealed) != 0 || access(file.path_.c_str(), R_OK) != 0) {
    return std::nullopt;
  }
  return file;
}

PrivateFile::~PrivateFile() {
  if (handle_ != kNoFile) CloseFile(handle_);
}

}  // namespace platform
