// The file operations of the platform layer on POSIX systems.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/file_io.h"

namespace platform {

const char kFolderSeparators[] = "/";

// Fills `count` bytes from getrandom, and only a full read counts. Otherwise every byte is
// rewritten by a generator seeded from the time, process id and processor clock, which takes the
// top eight bits of its state after each step.
void RandomBytes(unsigned char* out, std::size_t count) {
  if (getrandom(out, count, 0) == static_cast<ssize_t>(count)) return;
  std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr)) * 6364136223846793005u +
                       static_cast<std::uint64_t>(getpid()) + static_cast<std::uint64_t>(clock());
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    out[i] = static_cast<unsigned char>(seed >> 56);
  }
}

FileHandle OpenForRead(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from holding up the open, and O_NOCTTY keeps a terminal from becoming
  // the controlling one. The descriptor, or -1, is the handle.
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

std::optional<std::int64_t> RegularFileSize(FileHandle file) {
  struct stat st {};
  // Only a regular file gives a size; a folder, FIFO, device or failed fstat gives nullopt.
  if (fstat(static_cast<int>(file), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_size;
}

std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = read(static_cast<int>(file), buffer, count);
    // An interrupted read is retried; 0 means end of file, and -1 another error with errno left
    // set.
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WriteAll(FileHandle file, std::string_view bytes) {
  const char* ptr = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(static_cast<int>(file), ptr, left);
    // EINTR is retried, while a write of 0 bytes is taken as failure so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A partial write advances past the bytes written, and the rest goes in the next turn.
    ptr += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CloseFile(FileHandle file) { return close(static_cast<int>(file)) == 0; }

std::string ErrorText(int error) {
  char buffer[256] = {};
  return strerror_r(error, buffer, sizeof buffer);  // the GNU form: the text, wherever it is
}

std::string LastErrorText() { return ErrorText(errno); }

namespace {

// Names are resolved against this held folder descriptor, not by walking the folder's path again.
int HeldFolder(const OutputTarget& target) { return static_cast<int>(target.folder_handle.get()); }

}  // namespace

// O_EXCL turns an existing name into EEXIST, reported as kNameTaken so another name can be tried.
// O_NOFOLLOW refuses a symbolic link. With an existing target the new file starts at 0600;
// otherwise it gets 0666 less the umask.
FileHandle CreateNewFile(const OutputTarget& target, const std::string& name, CreateResult& result) {
  const int fd = openat(HeldFolder(target), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        target.exists ? 0600 : 0666);
  if (fd >= 0) {
    result = CreateResult::kCreated;
  } else if (errno == EEXIST) {
    result = CreateResult::kNameTaken;
  } else {
    result = errno == EACCES || errno == EPERM ? CreateResult::kDenied : CreateResult::kFailed;
  }
  return fd;
}

FileHandle OpenForRewrite(const OutputTarget& target) {
  const int fd =
      openat(HeldFolder(target), target.name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoFile;
  // The kernel clears setuid and setgid on a write, but not for root.
  constexpr mode_t kPermissionBits = 0777;
  struct stat st {};
  // The & 07777 drops the file type bits. For example, mode 04755 leaves 04000, which is nonzero,
  // so the file becomes 0755.
  if (fstat(fd, &st) == 0 && (st.st_mode & ~kPermissionBits & 07777) != 0) fchmod(fd, st.st_mode & kPermissionBits);
  return fd;
}

// The name is resolved in the held folder, and a failure is ignored.
void RemoveFile(const OutputTarget& target, const std::string& name) { unlinkat(HeldFolder(target), name.c_str(), 0); }

}  // namespace platform
