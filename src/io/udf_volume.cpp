#include "io/udf_volume.h"

#include <algorithm>
#include <set>
#include <utility>

namespace io {

namespace {

// UDF on optical discs: one logical block is one 2048-byte sector.
constexpr std::int64_t kBlock = 2048;
// The reads of one volume together stay within a small multiple of the image's size.
constexpr const char* kBudgetSpent = "reading it would pass the image's read budget (its structures lead round)";

// Descriptor tag identifiers.
constexpr std::uint16_t kAnchorTag = 2;
constexpr std::uint16_t kPointerTag = 3;
constexpr std::uint16_t kPartitionTag = 5;
constexpr std::uint16_t kLogicalVolumeTag = 6;
constexpr std::uint16_t kTerminatorTag = 8;
constexpr std::uint16_t kFileSetTag = 256;
constexpr std::uint16_t kFileIdentifierTag = 257;
constexpr std::uint16_t kAllocationExtentTag = 258;
constexpr std::uint16_t kFileEntryTag = 261;
constexpr std::uint16_t kExtendedFileEntryTag = 266;

// ICB file types and allocation kinds.
constexpr std::uint8_t kFolderType = 4;
constexpr int kShortAllocation = 0;
constexpr int kLongAllocation = 1;
constexpr int kInlineData = 3;
// Extent types (the top two bits of an extent length).
constexpr std::uint32_t kRecorded = 0;
constexpr std::uint32_t kNextExtent = 3;

// Far beyond any real volume's structures: sectors of the recognition sequence searched,
// sectors of one descriptor sequence extent, extents of a sequence followed, sectors of
// the file set descriptor area searched.
constexpr std::int64_t kRecognitionSectors = 64;
constexpr std::int64_t kSequenceSectors = 256;
constexpr int kSequenceExtents = 16;
constexpr std::int64_t kFileSetSectors = 64;
// A folder is read whole; the largest real one holds a few thousand entries.
constexpr std::int64_t kLargestFolder = std::int64_t{32} << 20;

std::uint64_t Field(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  if (at + static_cast<std::size_t>(width) > bytes.size()) return 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}
std::uint32_t U32(const std::string& bytes, std::size_t at) { return static_cast<std::uint32_t>(Field(bytes, at, 4)); }
std::uint16_t U16(const std::string& bytes, std::size_t at) { return static_cast<std::uint16_t>(Field(bytes, at, 2)); }
std::uint8_t U8(const std::string& bytes, std::size_t at) { return static_cast<std::uint8_t>(Field(bytes, at, 1)); }

// Descriptor tag: 0, 1 identifier; 4 checksum (the sum of bytes 0..15 but 4 itself).
bool HasTag(const std::string& bytes, std::size_t at, std::uint16_t identifier) {
  if (at + 16 > bytes.size()) return false;
  unsigned sum = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i != 4) sum += static_cast<unsigned char>(bytes[at + i]);
  }
  return (sum & 0xFF) == U8(bytes, at + 4) && U16(bytes, at) == identifier;
}

void AppendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | code >> 6));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | code >> 12));
    text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | code >> 18));
    text.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// A file identifier in OSTA compressed Unicode: a compression byte, then one byte (8)
// or two bytes, most significant first (16), per character. Empty for anything else.
std::string DecodeName(const std::string& identifier) {
  std::string name;
  if (identifier.empty()) return name;
  const unsigned compression = static_cast<unsigned char>(identifier[0]);
  if (compression == 8 || compression == 254) {
    for (std::size_t i = 1; i < identifier.size(); ++i) AppendUtf8(name, static_cast<unsigned char>(identifier[i]));
  } else if (compression == 16 || compression == 255) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    for (std::size_t i = 1; i + 1 < identifier.size(); i += 2) {
      std::uint32_t unit = static_cast<std::uint32_t>(U8(identifier, i)) << 8 | U8(identifier, i + 1);
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < identifier.size()) {
        const std::uint32_t low = static_cast<std::uint32_t>(U8(identifier, i + 2)) << 8 | U8(identifier, i + 3);
        if (low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(name, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
  }
  return name;
}

// One piece of a file's data: where it starts, its length in bytes, and whether it is
// recorded (an unrecorded extent reads as zeros).
struct Extent {
  UdfLocation start;
  std::int64_t bytes = 0;
  bool recorded = false;
};

}  // namespace

// A run of image sectors that a piece of a metadata partition lies in.
struct UdfVolume::Run {
  std::int64_t first_block = 0;  // the partition's block that the run starts with
  std::int64_t sector = 0;
  std::int64_t blocks = 0;
  bool recorded = false;
};

// A partition map of the logical volume: a type 1 partition (a range of sectors) or a
// metadata partition (the blocks of the metadata file, or of its mirror).
struct UdfVolume::Partition {
  enum class Kind { kUnusable, kPhysical, kMetadata } kind = Kind::kUnusable;
  std::int64_t start = 0;   // type 1: the first sector
  std::int64_t length = 0;  // type 1: the length in blocks
  std::vector<Run> copies[2];
};

// A file entry or extended file entry.
struct UdfVolume::Entry {
  UdfLocation where;
  std::uint8_t type = 0;
  std::int64_t length = 0;  // information length
  int allocation = 0;       // ICB tag flags, low three bits
  std::string descriptors;  // allocation descriptors, or the data itself
};

namespace {

// The sector and the number of blocks from it on that one run of a metadata partition
// holds for `block`; false when no recorded run holds it.
bool MapMetadata(const std::vector<UdfVolume::Run>& runs, std::int64_t block, std::int64_t& sector,
                 std::int64_t& blocks) {
  auto after = std::upper_bound(runs.begin(), runs.end(), block,
                                [](std::int64_t b, const UdfVolume::Run& run) { return b < run.first_block; });
  if (after == runs.begin()) return false;
  const UdfVolume::Run& run = *(after - 1);
  if (!run.recorded || block - run.first_block >= run.blocks) return false;
  sector = run.sector + (block - run.first_block);
  blocks = run.blocks - (block - run.first_block);
  return true;
}

}  // namespace

UdfVolume::UdfVolume(ReadAt read, std::int64_t size)
    : read_(std::move(read)), sectors_(size / kBlock), budget_(8 * size + (std::int64_t{64} << 20)) {}

UdfVolume::~UdfVolume() = default;

bool UdfVolume::Charge(std::int64_t bytes) {
  if (bytes > budget_) {
    budget_ = 0;
    return false;
  }
  budget_ -= bytes;
  return true;
}

bool UdfVolume::ReadSectors(std::int64_t sector, std::int64_t count, char* buffer) {
  if (sector < 0 || count < 0 || sector > sectors_ || count > sectors_ - sector) return false;
  if (!Charge(count * kBlock)) return false;
  return read_(sector * kBlock, buffer, static_cast<std::size_t>(count * kBlock));
}

bool UdfVolume::ReadBlock(UdfLocation where, std::string& block, int copy) {
  block.assign(static_cast<std::size_t>(kBlock), '\0');
  if (where.partition >= partitions_.size()) return false;
  const Partition& partition = partitions_[where.partition];
  switch (partition.kind) {
    case Partition::Kind::kPhysical:
      return copy == 0 && where.block < partition.length && ReadSectors(partition.start + where.block, 1, block.data());
    case Partition::Kind::kMetadata:
      // The mirror when the metadata file cannot be read there, or on request.
      for (int k = copy; k < 2; ++k) {
        std::int64_t sector = 0;
        std::int64_t blocks = 0;
        if (MapMetadata(partition.copies[k], where.block, sector, blocks) && ReadSectors(sector, 1, block.data())) {
          return true;
        }
      }
      return false;
    case Partition::Kind::kUnusable:
      break;
  }
  return false;
}

// File entry:          16 ICB tag (27 file type, 34..35 flags), 56..63 information
//                      length, 168..171 L_EA, 172..175 L_AD, 176 extended attributes,
//                      then the allocation descriptors.
// Extended file entry: the same with 208..211 L_EA, 212..215 L_AD, 216 the attributes.
// A damaged entry in the metadata file is read again from its mirror.
std::optional<UdfVolume::Entry> UdfVolume::ReadEntry(UdfLocation where) {
  std::string block;
  std::size_t base = 0;
  for (int copy = 0; copy < 2 && base == 0; ++copy) {
    if (!ReadBlock(where, block, copy)) return std::nullopt;
    if (HasTag(block, 0, kFileEntryTag)) {
      base = 168;
    } else if (HasTag(block, 0, kExtendedFileEntryTag)) {
      base = 208;
    }
  }
  if (base == 0) return std::nullopt;
  const std::uint64_t attributes = U32(block, base);
  const std::uint64_t descriptors = U32(block, base + 4);
  const std::uint64_t first = base + 8;
  if (attributes + descriptors > kBlock - first) return std::nullopt;
  // Longer than the image: kept as such (no file or folder may be read of it).
  const std::uint64_t length = std::min(Field(block, 56, 8), static_cast<std::uint64_t>(sectors_ * kBlock) + 1);
  Entry entry;
  entry.where = where;
  entry.type = U8(block, 27);
  entry.length = static_cast<std::int64_t>(length);
  entry.allocation = U16(block, 34) & 7;
  entry.descriptors = block.substr(static_cast<std::size_t>(first + attributes), static_cast<std::size_t>(descriptors));
  return entry;
}

namespace {

// The extents that hold the first `length` bytes of the entry's data. Short allocation
// descriptors lie in the entry's own partition, long ones name theirs. A zero length
// ends the descriptors; a next-extent descriptor continues them in an allocation extent
// block. False when the descriptors end before `length` bytes, an allocation extent
// block comes round again or cannot be read, or an extent before the last does not
// cover whole blocks.
// `why`, when given, says in plain words what ended them.
template <typename ReadBlockFunction>
bool CollectExtents(const UdfVolume::Entry& entry, std::int64_t length, ReadBlockFunction read_block,
                    std::vector<Extent>& extents, const char** why = nullptr) {
  const auto fail = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  std::size_t size = 0;
  if (entry.allocation == kShortAllocation) {
    size = 8;
  } else if (entry.allocation == kLongAllocation) {
    size = 16;
  } else {
    return fail("its file entry's allocation type is none the reader knows");
  }
  std::string area = entry.descriptors;
  std::set<std::pair<std::uint16_t, std::uint32_t>> visited;
  std::int64_t covered = 0;
  std::size_t at = 0;
  while (covered < length) {
    if (at + size > area.size()) return fail("its allocation descriptors end before its length is covered");
    const std::uint32_t raw = U32(area, at);
    const std::int64_t bytes = raw & 0x3FFFFFFF;
    UdfLocation start{entry.where.partition, U32(area, at + 4)};
    if (size == 16) start.partition = U16(area, at + 8);
    at += size;
    if (bytes == 0) return fail("its allocation descriptors end before its length is covered");
    if (raw >> 30 == kNextExtent) {
      // Allocation extent descriptor: 20..23 L_AD, 24 the descriptors.
      if (!visited.emplace(start.partition, start.block).second) {
        return fail("its allocation extent blocks lead round in a circle");
      }
      std::string block;
      if (!read_block(start, block) || !HasTag(block, 0, kAllocationExtentTag)) {
        return fail("an allocation extent block of it cannot be read or is none");
      }
      const std::uint32_t count = U32(block, 20);
      if (count > kBlock - 24) return fail("an allocation extent block of it claims more descriptors than it holds");
      area = block.substr(24, count);
      at = 0;
      continue;
    }
    if (covered + bytes < length && bytes % kBlock != 0) {
      return fail("an extent of it before the last does not cover whole blocks");
    }
    extents.push_back({start, bytes, raw >> 30 == kRecorded});
    covered += bytes;
  }
  return true;
}

}  // namespace

bool UdfVolume::ReadStream(const Entry& entry, std::int64_t length, std::string& bytes) {
  bytes.clear();
  const auto fail = [this](const char* reason) {
    failure_ = reason;
    return false;
  };
  if (entry.allocation == kInlineData) {
    if (length > static_cast<std::int64_t>(entry.descriptors.size())) {
      return fail("its file entry holds fewer bytes inline than its length");
    }
    bytes = entry.descriptors.substr(0, static_cast<std::size_t>(length));
    return true;
  }
  std::vector<Extent> extents;
  const auto read_block = [this](UdfLocation where, std::string& block) { return ReadBlock(where, block); };
  if (!CollectExtents(entry, length, read_block, extents, &failure_)) return false;
  std::string block;
  for (const Extent& extent : extents) {
    const std::int64_t wanted = std::min(extent.bytes, length - static_cast<std::int64_t>(bytes.size()));
    if (!extent.recorded) {
      if (!Charge(wanted)) return fail(kBudgetSpent);
      bytes.append(static_cast<std::size_t>(wanted), '\0');
      continue;
    }
    const std::int64_t blocks = (wanted + kBlock - 1) / kBlock;
    for (std::int64_t k = 0; k < blocks; ++k) {
      const std::int64_t number = std::int64_t{extent.start.block} + k;
      if (number > 0xFFFFFFFF || !ReadBlock({extent.start.partition, static_cast<std::uint32_t>(number)}, block)) {
        return fail(budget_ == 0 ? kBudgetSpent : "a block of its data lies outside its partition or the image");
      }
      bytes.append(block, 0, static_cast<std::size_t>(std::min(kBlock, wanted - k * kBlock)));
    }
  }
  if (static_cast<std::int64_t>(bytes.size()) != length) return fail("its extents do not add up to its length");
  return true;
}

UdfVolume::Kind UdfVolume::KindOf(UdfLocation where) {
  const std::optional<Entry> entry = ReadEntry(where);
  if (!entry) return Kind::kMissing;
  return entry->type == kFolderType ? Kind::kFolder : Kind::kFile;
}

UdfVolume::Status UdfVolume::ReadFile(UdfLocation where, std::int64_t largest, std::string& bytes) {
  const std::optional<Entry> entry = ReadEntry(where);
  if (!entry || entry->type == kFolderType) return Status::kNotAFile;
  if (entry->length > largest) {
    failure_ = "its file entry gives a length larger than any disc file";
    return Status::kReadError;
  }
  if (entry->length > sectors_ * kBlock) {
    failure_ = "its file entry gives a length larger than the whole image";
    return Status::kReadError;
  }
  return ReadStream(*entry, entry->length, bytes) ? Status::kRead : Status::kReadError;
}

// File identifier: 18 characteristics (2 folder, 4 deleted, 8 parent), 19 L_FI, 20..35
// ICB (long_ad: 20..23 length, 24..27 block, 28..29 partition), 36..37 L_IU, 38 the
// implementation use, then the identifier; each padded to a multiple of four bytes.
std::optional<std::vector<UdfFolderEntry>> UdfVolume::ReadFolder(UdfLocation folder) {
  const std::optional<Entry> entry = ReadEntry(folder);
  if (!entry || entry->type != kFolderType || entry->length > kLargestFolder || entry->length > sectors_ * kBlock) {
    return std::nullopt;
  }
  std::string data;
  if (!ReadStream(*entry, entry->length, data)) return std::nullopt;
  std::vector<UdfFolderEntry> entries;
  std::size_t at = 0;
  // A damaged identifier ends the folder; the entries before it stand.
  while (at + 38 <= data.size() && HasTag(data, at, kFileIdentifierTag)) {
    const std::uint8_t characteristics = U8(data, at + 18);
    const std::size_t name_length = U8(data, at + 19);
    const std::size_t own_use = U16(data, at + 36);
    const std::size_t name_at = at + 38 + own_use;
    if (name_at + name_length > data.size()) break;
    if ((characteristics & (4 | 8)) == 0) {
      UdfFolderEntry found;
      found.name = DecodeName(data.substr(name_at, name_length));
      found.entry = {U16(data, at + 28), U32(data, at + 24)};
      found.folder = (characteristics & 2) != 0;
      // A name that could not be one component of a path is no entry the program can name.
      if (!found.name.empty() && found.name.find_first_of(std::string("/\\\0", 3)) == std::string::npos) {
        entries.push_back(std::move(found));
      }
    }
    at = (name_at + name_length + 3) & ~std::size_t{3};
  }
  return entries;
}

// The runs of a metadata partition that the metadata file (or its mirror) with its entry
// at `block` of the type 1 partition `physical` gives; false when it cannot be read or
// reaches outside that partition.
bool UdfVolume::MetadataRuns(std::uint16_t physical, std::uint32_t block, std::vector<Run>& runs) {
  const std::optional<Entry> entry = ReadEntry({physical, block});
  const Partition& partition = partitions_[physical];
  if (!entry || entry->length > partition.length * kBlock) return false;
  std::vector<Extent> extents;
  const auto read_block = [this](UdfLocation where, std::string& bytes) { return ReadBlock(where, bytes); };
  if (!CollectExtents(*entry, entry->length, read_block, extents)) return false;
  std::int64_t first = 0;
  for (const Extent& extent : extents) {
    const std::int64_t blocks = (extent.bytes + kBlock - 1) / kBlock;
    if (extent.start.partition != physical || extent.start.block + blocks > partition.length) return false;
    runs.push_back({first, partition.start + extent.start.block, blocks, extent.recorded});
    first += blocks;
  }
  return true;
}

// Logical volume descriptor: 212..215 block size, 248..263 the file set descriptor area
// (long_ad), 264..267 MT_L, 268..271 N_PM, 440 the partition maps.
// Type 1 map: 0 type, 1 length, 4..5 partition number.
// Type 2 map: 0 type, 1 length, 5..27 identifier, 38..39 partition number, 40..43 the
// metadata file's block, 44..47 its mirror's.
bool UdfVolume::Take(const std::string& logical_volume, const PartitionDescriptors& descriptors) {
  partitions_.clear();
  if (U32(logical_volume, 212) != kBlock) return false;
  const std::size_t table = U32(logical_volume, 264);
  const std::uint32_t maps = U32(logical_volume, 268);
  constexpr std::size_t kMaps = 440;
  if (table > kBlock - kMaps) return false;
  const std::size_t end = kMaps + table;
  struct Metadata {
    std::size_t index;
    std::uint16_t number;
    std::uint32_t file;
    std::uint32_t mirror;
  };
  std::vector<Metadata> metadata;
  std::vector<std::uint16_t> numbers;
  std::size_t at = kMaps;
  for (std::uint32_t i = 0; i < maps; ++i) {
    if (at + 2 > end) return false;
    const std::uint8_t type = U8(logical_volume, at);
    const std::size_t length = U8(logical_volume, at + 1);
    if (length < 2 || at + length > end) return false;
    Partition partition;
    std::uint16_t number = 0;
    if (type == 1 && length >= 6) {
      number = U16(logical_volume, at + 4);
      const auto found = descriptors.find(number);
      if (found != descriptors.end()) {
        partition.kind = Partition::Kind::kPhysical;
        partition.start = found->second.first;
        partition.length = found->second.second;
      }
    } else if (type == 2 && length >= 48 && logical_volume.compare(at + 5, 23, "*UDF Metadata Partition") == 0) {
      number = U16(logical_volume, at + 38);
      metadata.push_back({partitions_.size(), number, U32(logical_volume, at + 40), U32(logical_volume, at + 44)});
    }
    numbers.push_back(number);
    partitions_.push_back(std::move(partition));
    at += length;
  }
  for (const Metadata& m : metadata) {
    for (std::size_t i = 0; i < partitions_.size(); ++i) {
      if (partitions_[i].kind != Partition::Kind::kPhysical || numbers[i] != m.number) continue;
      int copies = 0;
      for (const std::uint32_t block : {m.file, m.mirror}) {
        std::vector<Run> runs;
        if (MetadataRuns(static_cast<std::uint16_t>(i), block, runs)) {
          partitions_[m.index].copies[copies++] = std::move(runs);
        }
      }
      if (copies > 0) partitions_[m.index].kind = Partition::Kind::kMetadata;
      break;
    }
  }

  // File set descriptor: 400..415 the root folder's ICB (long_ad: 4..7 block, 8..9
  // partition).
  const std::uint32_t area = U32(logical_volume, 248) & 0x3FFFFFFF;
  const std::uint32_t first = U32(logical_volume, 252);
  const std::uint16_t partition = U16(logical_volume, 256);
  const std::int64_t count = std::clamp<std::int64_t>(area / kBlock, 1, kFileSetSectors);
  std::string block;
  for (std::int64_t k = 0; k < count && first + k <= 0xFFFFFFFF; ++k) {
    if (!ReadBlock({partition, static_cast<std::uint32_t>(first + k)}, block)) return false;
    if (HasTag(block, 0, kFileSetTag)) {
      root_ = {U16(block, 408), U32(block, 404)};
      return KindOf(root_) == Kind::kFolder;
    }
    if (HasTag(block, 0, kTerminatorTag)) return false;
  }
  return false;
}

namespace {

// What one volume descriptor sequence gives: its partition descriptors by number, and
// its first logical volume descriptor.
struct Sequence {
  UdfVolume::PartitionDescriptors partitions;
  std::string logical_volume;
};

}  // namespace

std::unique_ptr<UdfVolume> UdfVolume::Mount(ReadAt read, std::int64_t size) {
  std::unique_ptr<UdfVolume> volume(new UdfVolume(std::move(read), size));
  UdfVolume& v = *volume;
  const std::int64_t sectors = v.sectors_;
  constexpr std::int64_t kAnchorSector = 256;
  if (sectors <= kAnchorSector) return nullptr;
  std::string sector(static_cast<std::size_t>(kBlock), '\0');

  // Volume recognition sequence from sector 16: structure identifiers at bytes 1..5,
  // a UDF volume has NSR02 or NSR03.
  bool nsr = false;
  for (std::int64_t s = 16; s < 16 + kRecognitionSectors && !nsr; ++s) {
    if (!v.ReadSectors(s, 1, sector.data())) return nullptr;
    const std::string id = sector.substr(1, 5);
    if (id == "NSR02" || id == "NSR03") nsr = true;
    if (id != "BEA01" && id != "CD001" && id != "BOOT2" && id != "CDW02" && id != "TEA01" && !nsr) break;
  }
  if (!nsr) return nullptr;

  // Anchor volume descriptor pointer: 16..23 main sequence extent, 24..31 reserve
  // (extent_ad: length in bytes, first sector).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> extents;
  for (const std::int64_t anchor : {kAnchorSector, sectors - 256, sectors - 1, std::int64_t{512}}) {
    if (anchor < kAnchorSector || anchor >= sectors || !v.ReadSectors(anchor, 1, sector.data()) ||
        !HasTag(sector, 0, kAnchorTag)) {
      continue;
    }
    extents.emplace_back(U32(sector, 16), U32(sector, 20));
    extents.emplace_back(U32(sector, 24), U32(sector, 28));
    break;
  }

  for (const auto& [first_length, first_sector] : extents) {
    // Partition descriptor: 22..23 number, 188..191 first sector, 192..195 length.
    // Volume descriptor pointer: 20..27 the next extent of the sequence.
    Sequence sequence;
    std::uint32_t length = first_length;
    std::int64_t at = first_sector;
    bool ended = false;
    for (int hop = 0; hop < kSequenceExtents && !ended; ++hop) {
      const std::int64_t count = std::min<std::int64_t>(length / kBlock, kSequenceSectors);
      std::int64_t k = 0;
      for (; k < count; ++k) {
        if (!v.ReadSectors(at + k, 1, sector.data())) {
          ended = true;
          break;
        }
        if (HasTag(sector, 0, kPartitionTag)) {
          sequence.partitions.emplace(U16(sector, 22), std::make_pair(U32(sector, 188), U32(sector, 192)));
        } else if (HasTag(sector, 0, kLogicalVolumeTag)) {
          if (sequence.logical_volume.empty()) sequence.logical_volume = sector;
        } else if (HasTag(sector, 0, kPointerTag)) {
          length = U32(sector, 20);
          at = U32(sector, 24);
          break;
        } else if (HasTag(sector, 0, kTerminatorTag) || U16(sector, 0) == 0) {
          ended = true;
          break;
        }
      }
      if (k == count) ended = true;
    }
    if (sequence.logical_volume.empty() || sequence.partitions.empty()) continue;
    if (v.Take(sequence.logical_volume, sequence.partitions)) return volume;
  }
  return nullptr;
}

}  // namespace io
