// Bytes that a library which takes only a file name (the client library's CA file) reads
// from a file of this process's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The bytes are under `path()` while the object lives, unchangeable by anyone else
// meanwhile, gone afterwards. Linux: a sealed file in memory, named through
// /proc/self/fd; Windows: a file in the user's temporary folder, held open so that nobody
// can change or remove it, and deleted at the end.
class PrivateFile {
 public:
  // nullopt when the file cannot be made.
  static std::optional<PrivateFile> Create(std::string_view bytes);
  PrivateFile(PrivateFile&& other) noexcept;
  PrivateFile& operator=(PrivateFile&& other) noexcept;
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  ~PrivateFile();

  // In the system code page.
  const std::string& path() const { return path_; }

 private:
  PrivateFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_;
  std::string path_;
};

}  // namespace platform
