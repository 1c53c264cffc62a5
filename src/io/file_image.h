// A DVD or Blu-ray navigation file, read whole into memory, with bounds-checked reads of
// its big-endian fields at absolute byte offsets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace io {

// A dynamic array of 32-bit signed integers (a DVD program map: one entry cell per program).
using IntArray = std::vector<std::int32_t>;

// Far above any real navigation file (IFO files stay below 1 MB, playlists below 100 kB,
// the format's largest playlist is a few MB), so a larger file is no disc file and is
// refused before its content is allocated, on the file system and in an image alike.
constexpr std::int64_t kLargestDiscFile = std::int64_t{32} << 20;

class FileImage {
 public:
  // Reads the whole file (path in UTF-8). Fails with "Unable to open file "path"", the
  // path in the system code page, when it is no regular file or cannot be read, and
  // with "Stream read error" when it is larger than any real disc file.
  static FileImage Load(const std::string& utf8_path);
  explicit FileImage(std::string bytes) : bytes_(std::move(bytes)) {}
  // `origin` names the file in a failure's cause ("VIDEO_TS/VTS_01_0.IFO in the image
  // /srv/film.iso"); an image without one fails without a cause.
  FileImage(std::string bytes, std::string origin) : bytes_(std::move(bytes)), origin_(std::move(origin)) {}

  std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
  const std::string& bytes() const { return bytes_; }
  const std::string& origin() const { return origin_; }

 private:
  std::string bytes_;
  std::string origin_;
};

// The `count` bytes (1, 2 or 4) at `position`, most significant first. A 4-byte value of
// 2^31 or more comes back negative. Positions are 64-bit so that offsets built from file
// fields cannot overflow; a read outside the image fails with "Stream read error" (with
// a cause naming the field's place and the file's size when the image has an origin).
std::int32_t ReadBigEndian(const FileImage& image, std::int64_t position, int count);

// `count` unsigned bytes from `position`; count 0 reads nothing, wherever the position
// lies. "Stream read error" outside the image.
IntArray ReadByteArray(const FileImage& image, std::int64_t position, std::int64_t count);

}  // namespace io
