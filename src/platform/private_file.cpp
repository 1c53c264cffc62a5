// What a private file does the same on every system: it moves as its handle and name
// move, and the moved-from object neither closes nor removes anything.
#include "platform/private_file.h"

#include "platform/file_io.h"

namespace platform {

PrivateFile::PrivateFile(PrivateFile&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kNoFile;
  other.path_.clear();
}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(path_, other.path_);
  return *this;
}

}  // namespace platform
