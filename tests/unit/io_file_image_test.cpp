/*
 * Tests io::FileImage, which holds a file's bytes in memory, and the readers that work on it.
 * ReadBigEndian joins up to four bytes into a signed 32-bit value, and ReadByteArray copies out a
 * run of bytes. Both throw common::Error on any read that falls outside the image. Load reads a
 * whole file or fails with a message that names it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/error.h"
#include "io/file_image.h"
#include "support/test_files.h"

namespace {

using io::FileImage;

FileImage Image(std::string bytes) { return FileImage(std::move(bytes)); }

TEST(IoFileImageTest, ReadBigEndianCombinesMostSignificantFirst) {
  struct Case {
    std::string bytes;
    int count;
    std::int32_t expected;
  };
  // Four bytes fill all 32 bits, so a set top bit gives a negative value. Fewer bytes leave the
  // top bits zero, so 0xFFFF reads as 65535.
  const Case cases[] = {
      {std::string("\xFF\xFF\xFF\xFF", 4), 4, -1},  // 2^32 - 1 wraps to -1
      {std::string("\x00\x00\x08\x00", 4), 4, 2048},
      {std::string("\x80\x00\x00\x00", 4), 4, INT32_MIN},  // 2^31 is negative
      {std::string("\x7F\xFF\xFF\xFF", 4), 4, INT32_MAX},
      {std::string("\xFF\xFF", 2), 2, 65535},  // 2 bytes never negative
      {std::string("\x12\x34", 2), 2, 0x1234},
      {std::string("\xFF", 1), 1, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(io::ReadBigEndian(Image(c.bytes), 0, c.count), c.expected) << c.count << " bytes";
  }
}

TEST(IoFileImageTest, ReadsAtAbsolutePositions) {
  const FileImage image = Image(std::string("\x01\x02\x03\x04\x05", 5));
  EXPECT_EQ(io::ReadBigEndian(image, 1, 2), 0x0203);
  EXPECT_EQ(io::ReadBigEndian(image, 1, 4), 0x02030405);
  EXPECT_EQ(io::ReadByteArray(image, 2, 3), (io::IntArray{3, 4, 5}));
}

TEST(IoFileImageTest, ReadsOutsideTheImageFail) {
  const FileImage image = Image(std::string(8, '\x01'));
  struct Case {
    std::int64_t position;
    std::int64_t count;
    const char* what;
  };
  // Positions and counts are 64-bit, so the bounds check must also reject negative, huge and
  // overflowing ranges, not only ones that cross the end.
  const Case cases[] = {
      {7, 2, "crosses the end"},
      {5, 4, "4 bytes crossing the end"},
      {8, 1, "starts at the end"},
      {-1, 1, "negative position"},
      {std::int64_t{1} << 40, 4, "far beyond the end"},
      {INT64_MAX, 4, "position plus count would overflow"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(io::ReadByteArray(image, c.position, c.count), common::Error) << c.what;
    // ReadBigEndian takes an int count of at most four, so only those cases also go through it,
    // and its exact message is checked as well as the error type.
    if (c.count <= 4) {
      try {
        io::ReadBigEndian(image, c.position, static_cast<int>(c.count));
        ADD_FAILURE() << c.what;
      } catch (const common::Error& error) {
        EXPECT_STREQ(error.what(), "Stream read error") << c.what;
      }
    }
  }
}

TEST(IoFileImageTest, EmptyByteArrayReadsNothing) {
  const FileImage image = Image("ab");
  EXPECT_TRUE(io::ReadByteArray(image, 0, 0).empty());
  EXPECT_TRUE(io::ReadByteArray(image, 2, 0).empty());
  // A zero-byte read succeeds at every position tried, even 70000 in a two-byte image or 0 in an
  // empty one.
  EXPECT_TRUE(io::ReadByteArray(image, 70000, 0).empty());
  EXPECT_TRUE(io::ReadByteArray(Image(""), 0, 0).empty());
}

TEST(IoFileImageTest, LoadReadsTheWholeFileOrNamesIt) {
  test_support::TempDir dir;
  // The bytes include 0x00, 0xFF and a CR LF pair, so Load must read them as binary, with no
  // newline translation and no stop at a zero byte.
  const std::string bytes("\x00\x01\x02\xFF\x0D\x0A", 6);
  test_support::WriteFile(dir / "VTS_01_0.IFO", bytes);
  EXPECT_EQ(FileImage::Load(dir / "VTS_01_0.IFO").bytes(), bytes);

  const std::string missing = dir / "VTS_02_0.IFO";
  try {
    FileImage::Load(missing);
    ADD_FAILURE() << "no error";
  } catch (const common::Error& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to open file \"" + missing + "\"");
  }
  EXPECT_THROW(FileImage::Load(dir.path().string()), common::Error) << "a folder is no file";
}

}  // namespace
