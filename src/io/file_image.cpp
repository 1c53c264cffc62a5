/*
 * Holds a navigation file's bytes and reads big-endian fields from them. Load reads the whole file
 * under the kLargestDiscFile cap and maps the platform's result to errors. Both readers pass
 * through CheckRange first, which throws "Stream read error" and, when the image has an origin,
 * adds a cause giving the field's size, its place and the file's size.
 */
#include "io/file_image.h"

#include "common/error.h"
#include "common/text.h"
#include "platform/files.h"

namespace io {

namespace {

std::string Hex(std::int64_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  auto rest = static_cast<std::uint64_t>(value);
  do {
    text.insert(text.begin(), digits[rest % 16]);
    rest /= 16;
  } while (rest != 0);
  return "0x" + text;
}

void CheckRange(const FileImage& image, std::int64_t position, std::int64_t count) {
  // size - position is only taken once position > size is ruled out, so nothing can overflow.
  // Example: size 100, position 98 and count 4 fail, because 4 > 2.
  if (position < 0 || count < 0 || position > image.size() || count > image.size() - position) {
    if (image.origin().empty()) throw common::Error("Stream read error");
    const std::string field = "a field of " + std::to_string(count) + " byte(s) ";
    throw common::Error("Stream read error",
                        image.origin() + ": " +
                            (position < 0 ? field + "lies before the file's start"
                                          : field + "at byte " + Hex(position) + " lies past the file's end (" +
                                                std::to_string(image.size()) + " bytes)"));
  }
}

}  // namespace

FileImage FileImage::Load(const std::string& utf8_path) {
  std::string system_path = common::Utf8ToSystem(utf8_path);
  std::string content;
  switch (platform::ReadWholeFile(system_path, static_cast<std::size_t>(kLargestDiscFile), content)) {
    case platform::ReadResult::kRead:
      return FileImage(std::move(content));
    case platform::ReadResult::kTooLarge:
      throw common::Error("Stream read error");
    case platform::ReadResult::kCannotOpen:
      // Leaves the switch for the open failure below, which also covers any result the switch does
      // not name.
      break;
  }
  throw common::Error("Unable to open file \"" + system_path + "\"");
}

std::int32_t ReadBigEndian(const FileImage& image, std::int64_t position, int count) {
  CheckRange(image, position, count);
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    // Example: bytes 0x12 0x34 with count 2 give 0x1234. Shifting an unsigned value keeps all four
    // bytes free of signed overflow.
    value = (value << 8) | static_cast<unsigned char>(image.bytes()[static_cast<size_t>(position + i)]);
  }
  return static_cast<std::int32_t>(value);
}

IntArray ReadByteArray(const FileImage& image, std::int64_t position, std::int64_t count) {
  // An empty array reads nothing, so its position is never looked at.
  if (count == 0) return {};
  CheckRange(image, position, count);
  IntArray values;
  values.reserve(static_cast<size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    // The cast makes bytes above 0x7F come out as 128 to 255 rather than negative.
    values.push_back(static_cast<unsigned char>(image.bytes()[static_cast<size_t>(position + i)]));
  }
  return values;
}

}  // namespace io
