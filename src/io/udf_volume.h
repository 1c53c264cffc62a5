// The UDF file system of a disc image, as far as the disc readers need it: volume
// recognition, the anchors, the main volume descriptor sequence or its reserve copy,
// type 1 and metadata partitions (with the metadata file's mirror), file entries and
// extended file entries with short, long or inline allocation, and folders.
//
// Every structure's size and place come from the image, so every read is checked
// against the image, and all work is bounded by it: each allocation extent block is
// visited once per file, every extent but the last covers whole blocks, a file or
// folder is never longer than the image, and all reads of one volume together stay
// within a small multiple of the image's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace io {

// Where a file entry lies: a logical block of a partition (an index into the logical
// volume's partition maps).
struct UdfLocation {
  std::uint16_t partition = 0;
  std::uint32_t block = 0;
};

// One entry of a folder: its name in UTF-8, where its file entry lies, and whether the
// folder marks it as a folder.
struct UdfFolderEntry {
  std::string name;
  UdfLocation entry;
  bool folder = false;
};

class UdfVolume {
 public:
  // Reads `count` bytes at `offset` of the image; false when they cannot all be read.
  using ReadAt = std::function<bool(std::int64_t offset, void* buffer, std::size_t count)>;

  // The volume of an image of `size` bytes, or nullptr when the image holds no UDF
  // volume that can be read.
  static std::unique_ptr<UdfVolume> Mount(ReadAt read, std::int64_t size);

  UdfVolume(const UdfVolume&) = delete;
  UdfVolume& operator=(const UdfVolume&) = delete;
  ~UdfVolume();

  // The root folder's file entry.
  UdfLocation root() const { return root_; }

  // The entries of the folder whose file entry is at `folder`, in the order the folder
  // holds them (the parent entry, deleted ones and names that cannot be one component
  // of a path left out); nullopt when it is no folder or cannot be read whole.
  std::optional<std::vector<UdfFolderEntry>> ReadFolder(UdfLocation folder);

  enum class Kind { kMissing, kFile, kFolder };
  // What the file entry at `where` describes; kMissing when there is none.
  Kind KindOf(UdfLocation where);

  enum class Status { kRead, kNotAFile, kReadError };
  // The bytes of the file whose entry is at `where`: kNotAFile when there is no file
  // entry or it describes a folder, kReadError when the file is longer than `largest`
  // bytes or than the image, or cannot be read whole.
  Status ReadFile(UdfLocation where, std::int64_t largest, std::string& bytes);
  // After kReadError: what was wrong with the file, in plain words ("its allocation
  // descriptors end before its length is covered").
  const char* failure() const { return failure_; }

  struct Partition;
  struct Entry;
  struct Run;
  // Partition descriptors by partition number: first sector, length in blocks.
  using PartitionDescriptors = std::map<std::uint16_t, std::pair<std::int64_t, std::int64_t>>;

 private:
  UdfVolume(ReadAt read, std::int64_t size);

  bool ReadSectors(std::int64_t sector, std::int64_t count, char* buffer);
  bool ReadBlock(UdfLocation where, std::string& block, int copy = 0);
  std::optional<Entry> ReadEntry(UdfLocation where);
  bool ReadStream(const Entry& entry, std::int64_t length, std::string& bytes);
  bool Charge(std::int64_t bytes);
  bool MetadataRuns(std::uint16_t physical, std::uint32_t block, std::vector<Run>& runs);
  bool Take(const std::string& logical_volume, const PartitionDescriptors& descriptors);

  ReadAt read_;
  std::int64_t sectors_;
  std::int64_t budget_;
  std::vector<Partition> partitions_;
  UdfLocation root_;
  const char* failure_ = "";
};

}  // namespace io
