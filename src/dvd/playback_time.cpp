/*
 * Turns a four-byte DVD playback-time field into a timecode. Each of the first three bytes is
 * written as two hex digits. The frame byte, less its rate base, is read back as a decimal frame
 * number and becomes a nine-digit fraction of a second.
 */
#include "dvd/playback_time.h"

#include <cstdio>

#include "common/error.h"

namespace dvd {

namespace {

// Frame bytes below this value use the 25-per-second base, and those above use the 30-per-second
// base.
constexpr std::int32_t kNoFrameRate = 0x96;
constexpr std::int32_t kPalBase = 0x40;   // rate bits 01
constexpr std::int32_t kNtscBase = 0xC0;  // rate bits 11
constexpr std::int64_t kNanoseconds = 1000000000;

std::string Hex(std::int32_t value) {
  char text[9];
  // A negative value, from a frame byte below its base, prints eight digits; `text` fits eight
  // plus the terminator.
  if (value < 0) {
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  } else {
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  }
  return text;
}

// The frame number written as hexadecimal digits is read back as a decimal number, so
// only BCD nibbles survive.
std::int32_t FrameNumber(std::int32_t value) {
  // For example, 0x52 − 0x40 = 0x12 is written "12" and read as 12, while 0x1A fails on "A".
  std::string text = Hex(value);
  std::int32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw common::Error("\"" + text + "\" is an invalid float");
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string FractionDigits(std::int32_t frames, std::int32_t rate) {
  // At 25 per second, frame 12 gives 12 × 10⁹ / 25 = 480000000; frame 27 gives 2 × 10⁹ / 25 =
  // 80000000.
  std::int64_t nanoseconds = static_cast<std::int64_t>(frames % rate) * kNanoseconds / rate;
  std::string text = std::to_string(nanoseconds);
  // Pads to nine digits, so 80000000 becomes "080000000".
  return std::string(9 - text.size(), '0') + text;
}

}  // namespace

std::string ReadPlaybackTime(const io::FileImage& image, std::int64_t position) {
  io::IntArray bytes = io::ReadByteArray(image, position, 4);
  std::string text = Hex(bytes[0]) + ":" + Hex(bytes[1]) + ":" + Hex(bytes[2]) + ".";
  const std::int32_t frame_byte = bytes[3];
  // A frame byte of exactly 0x96 adds no fraction, leaving the trailing dot.
  if (frame_byte < kNoFrameRate) {
    text += FractionDigits(FrameNumber(frame_byte - kPalBase), 25);
  } else if (frame_byte > kNoFrameRate) {
    // At 30 per second, 0xD5 − 0xC0 = 0x15 gives frame 15, so the fraction is 500000000.
    text += FractionDigits(FrameNumber(frame_byte - kNtscBase), 30);
  }
  return text;
}

}  // namespace dvd
