// A disc image file or a disc drive, opened for reads at any offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class ImageFile {
 public:
  // Opens a regular file or (on systems that have them) a block device for reading,
  // without blocking; nullopt for anything else (a folder, a FIFO) or when it cannot be
  // opened.
  static std::optional<ImageFile> Open(const std::string& path);
  ImageFile(ImageFile&& other) noexcept;
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile();

  // Its size in bytes, as found when it was opened.
  std::int64_t size() const { return size_; }
  // Reads exactly `count` bytes at `offset`; false when they cannot all be read.
  bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;

 private:
  ImageFile(std::intptr_t handle, std::int64_t size) : handle_(handle), size_(size) {}
  std::intptr_t handle_;
  std::int64_t size_;
};

}  // namespace platform
