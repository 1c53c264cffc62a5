/*
 * Reads the IFO fields used for chapters by following a chain of positions. The header's sector
 * pointer gives the program chain table G, a search pointer inside G gives chain C, and C's
 * two-byte offsets locate the program map and the cell table. Every read goes through the file
 * image's bounds-checked readers.
 */
#include "dvd/ifo_fields.h"

#include "dvd/playback_time.h"

namespace dvd {

namespace {

// Byte offsets of the fields described in ifo_fields.h, relative to the header, the table or a
// chain.
constexpr std::int64_t kPttSectorField = 0xC8;
constexpr std::int64_t kPgciSectorField = 0xCC;
// The chain start is the second four bytes of the first search pointer: 8 + 4.
constexpr std::int64_t kFirstChainStartField = 12;
constexpr std::int64_t kSearchPointerSize = 8;
constexpr std::int64_t kProgramCountField = 2;
constexpr std::int64_t kCellCountField = 3;
constexpr std::int64_t kChainPlaybackTimeField = 4;
constexpr std::int64_t kProgramMapOffsetField = 0xE6;
constexpr std::int64_t kCellTableOffsetField = 0xE8;
constexpr std::int64_t kCellEntrySize = 24;
constexpr std::int64_t kCellPlaybackTimeField = 4;

// 4-byte fields are read as signed numbers; pointers are unsigned.
std::int64_t ReadUnsigned32(const io::FileImage& image, std::int64_t position) {
  // A field read as negative, such as bytes FF FF FF FF, becomes 4294967295 before widening.
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(io::ReadBigEndian(image, position, 4)));
}

}  // namespace

std::int64_t ReadSectorOffset(const io::FileImage& image, std::int64_t field_position) {
  // For example, sector pointer 0x10 gives byte offset 16 × 2048 = 32768.
  return ReadUnsigned32(image, field_position) * kSectorSize;
}

std::int32_t ReadTitleCount(const io::FileImage& image) {
  // The title count is the first two bytes at the title table's offset.
  return io::ReadBigEndian(image, ReadSectorOffset(image, kPttSectorField), 2);
}

std::int64_t ReadProgramChainTable(const io::FileImage& image) { return ReadSectorOffset(image, kPgciSectorField); }

std::int64_t ReadProgramChainPosition(const io::FileImage& image, std::int32_t chain) {
  const std::int64_t pgci = ReadProgramChainTable(image);
  // Chain 1's start lies at G + 12; chain 3's lies at G + 12 + 16 = G + 28.
  const std::int64_t pointer = pgci + kFirstChainStartField + kSearchPointerSize * (std::int64_t{chain} - 1);
  // The stored start is counted from G, so G is added back.
  return pgci + ReadUnsigned32(image, pointer);
}

std::int32_t ReadProgramCount(const io::FileImage& image, std::int64_t chain_position) {
  // A single byte, so 0 to 255 programs.
  return io::ReadBigEndian(image, chain_position + kProgramCountField, 1);
}

std::int32_t ReadCellCount(const io::FileImage& image, std::int64_t chain_position) {
  return io::ReadBigEndian(image, chain_position + kCellCountField, 1);
}

std::string ReadChainPlaybackTime(const io::FileImage& image, std::int64_t chain_position) {
  return ReadPlaybackTime(image, chain_position + kChainPlaybackTimeField);
}

io::IntArray ReadProgramMap(const io::FileImage& image, std::int64_t chain_position, std::int32_t program_count) {
  // The map offset is counted from C, as the next line adds.
  const std::int64_t offset = io::ReadBigEndian(image, chain_position + kProgramMapOffsetField, 2);
  return io::ReadByteArray(image, chain_position + offset, program_count);
}

std::int64_t ReadCellTablePosition(const io::FileImage& image, std::int64_t chain_position) {
  // With C = 4096 and a stored offset of 0xEC, the table starts at 4096 + 236 = 4332.
  return chain_position + io::ReadBigEndian(image, chain_position + kCellTableOffsetField, 2);
}

std::string ReadCellPlaybackTime(const io::FileImage& image, std::int64_t cell_table_position, std::int32_t cell) {
  // Cell 3 of a table at T has its time at T + 24 × 2 + 4 = T + 52.
  return ReadPlaybackTime(image,
                          cell_table_position + kCellEntrySize * (std::int64_t{cell} - 1) + kCellPlaybackTimeField);
}

}  // namespace dvd
