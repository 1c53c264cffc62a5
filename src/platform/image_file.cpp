// What an image file does the same on every system: it moves as its handle moves, and
// closes it at the end.
#include "platform/image_file.h"

#include <utility>

#include "platform/file_io.h"

namespace platform {

ImageFile::ImageFile(ImageFile&& other) noexcept : handle_(other.handle_), size_(other.size_) {
  other.handle_ = kNoFile;
}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(size_, other.size_);
  return *this;
}

ImageFile::~ImageFile() {
  if (handle_ != kNoFile) CloseFile(handle_);
}

}  // namespace platform
