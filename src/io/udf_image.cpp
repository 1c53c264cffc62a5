/*
 * Presents a UDF volume as DiscFiles. A path must start with the root text; the rest is split at
 * its last separator into a folder and a name. The folder is found through FolderAt, which reads
 * each folder once, from its parent's entries, and caches the result, including a miss.
 * FileExists, FindEntries and Load all go through that cache. OpenUdfImage and OpenUdfImageBytes
 * mount a volume over a read function backed by an open file or by a string. DescribeNonImage
 * looks into a file that gave no volume and names the likely reason.
 */
#include "io/udf_image.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/text.h"
#include "io/udf_volume.h"
#include "io/wildcard.h"
#include "platform/files.h"
#include "platform/image_file.h"

namespace io {

namespace {

// A folder's entries, read once, with the first entry of each exact name.
struct Folder {
  std::vector<UdfFolderEntry> entries;
  // Filled by emplace, which keeps the index of the first entry for a repeated name, so lookups
  // find that first entry.
  std::unordered_map<std::string, std::size_t> by_name;
};

class UdfImage final : public DiscFiles {
 public:
  UdfImage(std::unique_ptr<UdfVolume> volume, std::string root) : volume_(std::move(volume)), root_(std::move(root)) {}

  bool IsDriveRoot(const std::string& normalised_path) const override { return normalised_path == root_; }
  bool FileExists(const std::string& path) const override;
  std::vector<std::string> FindEntries(const std::string& pattern) const override;
  bool MatchesAny(const std::string& pattern) const override { return !FindEntries(pattern).empty(); }
  FileImage Load(const std::string& path) const override;

 private:
  // The entry a path inside the image names, component by component, each name exact;
  // nullopt for a path outside the image or one that leads nowhere. The empty path is
  // the root.
  std::optional<UdfLocation> Find(const std::string& path) const;
  // The folder at `path` inside the image, read on first use; nullptr when there is none.
  const Folder* FolderAt(const std::string& inner) const;

  std::unique_ptr<UdfVolume> volume_;
  // Ends in the separator, so stripping it from a path leaves the path relative to the image root.
  std::string root_;
  // Every folder a run looks into is read once, so looking names up stays linear in the
  // folder's size however many names are looked up.
  mutable std::map<std::string, std::optional<Folder>> folders_;
};

// Recursion climbs one component at a time, and each parent is cached first. Example: "VIDEO_TS"
// reads the root (key "") and then reads VIDEO_TS from the root's entry.
const Folder* UdfImage::FolderAt(const std::string& inner) const {
  const auto known = folders_.find(inner);
  // A cached nullopt answers "no folder" without reading the volume again.
  if (known != folders_.end()) return known->second ? &*known->second : nullptr;
  std::optional<Folder> folder;
  std::optional<UdfLocation> where;
  if (inner.empty()) {
    where = volume_->root();
  } else {
    const std::size_t separator = inner.rfind(platform::kPathSeparator);
    const std::string parent = separator == std::string::npos ? std::string() : inner.substr(0, separator);
    const std::string name = separator == std::string::npos ? inner : inner.substr(separator + 1);
    if (const Folder* above = FolderAt(parent)) {
      const auto entry = above->by_name.find(name);
      // A name missing from the parent leaves `where` empty, and the miss is cached below.
      if (entry != above->by_name.end()) where = above->entries[entry->second].entry;
    }
  }
  if (where) {
    // When ReadFolder gives nullopt, `folder` stays empty and the path is cached as no folder.
    if (std::optional<std::vector<UdfFolderEntry>> entries = volume_->ReadFolder(*where)) {
      folder.emplace();
      folder->entries = std::move(*entries);
      for (std::size_t k = 0; k < folder->entries.size(); ++k) folder->by_name.emplace(folder->entries[k].name, k);
    }
  }
  // The key cannot exist yet: the recursive calls above insert only strictly shorter parent paths.
  const auto stored = folders_.emplace(inner, std::move(folder)).first;
  return stored->second ? &*stored->second : nullptr;
}

std::optional<UdfLocation> UdfImage::Find(const std::string& path) const {
  // Example with root "/srv/film.iso/": "/srv/film.iso/VIDEO_TS/VTS_01_0.IFO" gives folder
  // "VIDEO_TS" and name "VTS_01_0.IFO". A path that does not start with the root lies outside the
  // image.
  if (path.compare(0, root_.size(), root_) != 0) return std::nullopt;
  const std::string inner = path.substr(root_.size());
  const std::size_t separator = inner.rfind(platform::kPathSeparator);
  const std::string parent = separator == std::string::npos ? std::string() : inner.substr(0, separator);
  const std::string name = separator == std::string::npos ? inner : inner.substr(separator + 1);
  const Folder* folder = FolderAt(parent);
  if (folder == nullptr) return std::nullopt;
  const auto entry = folder->by_name.find(name);
  if (entry == folder->by_name.end()) return std::nullopt;
  return folder->entries[entry->second].entry;
}

bool UdfImage::FileExists(const std::string& path) const {
  const std::optional<UdfLocation> where = Find(path);
  // Only an entry the volume reports as a file counts, so a folder of that name gives false.
  return where && volume_->KindOf(*where) == UdfVolume::Kind::kFile;
}

std::vector<std::string> UdfImage::FindEntries(const std::string& pattern) const {
  std::vector<std::string> names;
  if (pattern.compare(0, root_.size(), root_) != 0) return names;
  const std::string inner = pattern.substr(root_.size());
  const std::size_t separator = inner.rfind(platform::kPathSeparator);
  const std::string folder = separator == std::string::npos ? std::string() : inner.substr(0, separator);
  const std::string mask = separator == std::string::npos ? inner : inner.substr(separator + 1);
  // A folder that cannot be found gives no names rather than a failure.
  if (const Folder* found = FolderAt(folder)) {
    for (const UdfFolderEntry& entry : found->entries) {
      // Only the last component goes through the wildcard; the folder part was looked up by exact
      // name.
      if (MatchesWildcard(mask, entry.name)) names.push_back(entry.name);
    }
  }
  return names;
}

FileImage UdfImage::Load(const std::string& path) const {
  const std::optional<UdfLocation> where = Find(path);
  std::string bytes;
  // A path that finds nothing is treated like a non-file, so both give the open failure.
  const UdfVolume::Status status =
      where ? volume_->ReadFile(*where, kLargestDiscFile, bytes) : UdfVolume::Status::kNotAFile;
  if (status == UdfVolume::Status::kNotAFile) {
    throw common::Error("Unable to open file \"" + common::Utf8ToSystem(path) + "\"");
  }
  // The image path without root_'s trailing separator, for the cause text; an empty root stays
  // empty.
  const std::string image = root_.empty() ? root_ : root_.substr(0, root_.size() - 1);
  // Example: root "/srv/film.iso/" and path "/srv/film.iso/VIDEO_TS/VTS_01_0.IFO" give
  // "VIDEO_TS/VTS_01_0.IFO in the image /srv/film.iso".
  const std::string origin = path.substr(root_.size()) + " in the image " + image;
  if (status == UdfVolume::Status::kReadError) {
    throw common::Error("Stream read error", origin + ": " + volume_->failure());
  }
  // The origin lets later out-of-range reads name the file in their cause.
  return FileImage(std::move(bytes), origin);
}

constexpr std::int64_t kSector = 2048;
constexpr std::int64_t kFirstRecognitionSector = 16;
// A UDF image reaches at least its anchor at sector 256.
constexpr std::int64_t kSmallestImage = 257 * kSector;

}  // namespace

std::string DescribeNonImage(const std::string& image_path) {
  const std::optional<platform::ImageFile> file = platform::ImageFile::Open(common::Utf8ToSystem(image_path));
  // The checks run from most to least specific: the navigation-file signatures first, then the
  // recognition descriptors, then the size.
  if (!file) return "cannot be opened for reading";
  const std::int64_t size = file->size();
  char head[16] = {};
  // When this read fails, has_head is false and neither signature test runs.
  const bool has_head = file->ReadAt(0, head, sizeof head);
  const std::string_view start(head, sizeof head);
  if (has_head && start.substr(0, 4) == "MPLS") {
    return "is a Blu-ray playlist file: give the PLAYLIST folder that holds it, and its number as parameter 2";
  }
  if (has_head && start.substr(0, 12) == "DVDVIDEO-VTS") {
    return "is a DVD title set file: give the VIDEO_TS folder that holds it, and its name (VTS_01_0) as parameter 2";
  }
  // The volume recognition sequence: ISO 9660 ("CD001") and UDF ("NSR02", "NSR03")
  // descriptors, one a sector from sector 16.
  bool iso9660 = false;
  bool udf = false;
  for (std::int64_t s = kFirstRecognitionSector; s < kFirstRecognitionSector + 16; ++s) {
    char descriptor[6] = {};
    // The scan stops at the first sector that cannot be read; anything found before it still
    // counts.
    if (!file->ReadAt(s * kSector, descriptor, sizeof descriptor)) break;
    // Byte 0 of a descriptor is its type; bytes 1 to 5 hold the identifier.
    const std::string_view id(descriptor + 1, 5);
    iso9660 = iso9660 || id == "CD001";
    udf = udf || id == "NSR02" || id == "NSR03";
  }
  const std::string bytes = " (" + std::to_string(size) + " bytes)";
  // UDF is tested first, so a file holding both kinds of descriptor that failed to mount is
  // reported as damaged.
  if (udf) return "holds a UDF volume that cannot be read: damaged or cut short" + bytes;
  if (iso9660) {
    return "is an ISO 9660 image without UDF, which the program does not read: mount it and give the mount point";
  }
  // Example: a 300-byte file gives "is too short for a disc image (300 bytes): no UDF volume in
  // it".
  if (size < kSmallestImage) return "is too short for a disc image" + bytes + ": no UDF volume in it";
  return "is no disc image: no UDF volume in it";
}

std::unique_ptr<DiscFiles> OpenUdfImage(const std::string& image_path, const std::string& root) {
  // The reader captures the shared pointer, so the file stays open as long as any copy of the
  // reader lives, including any copy the volume keeps.
  auto file =
      std::make_shared<std::optional<platform::ImageFile>>(platform::ImageFile::Open(common::Utf8ToSystem(image_path)));
  // nullptr when the file cannot be opened, the same result as a failed mount; DescribeNonImage
  // tells the two apart.
  if (!*file) return nullptr;
  const std::int64_t size = (*file)->size();
  const auto read = [file](std::int64_t offset, void* buffer, std::size_t count) {
    return (*file)->ReadAt(offset, buffer, count);
  };
  std::unique_ptr<UdfVolume> volume = UdfVolume::Mount(read, size);
  if (!volume) return nullptr;
  return std::make_unique<UdfImage>(std::move(volume), root);
}

std::unique_ptr<DiscFiles> OpenUdfImageBytes(std::string bytes, const std::string& root) {
  auto image = std::make_shared<const std::string>(std::move(bytes));
  const auto size = static_cast<std::int64_t>(image->size());
  const auto read = [image](std::int64_t offset, void* buffer, std::size_t count) {
    // offset is checked against the size first, so size - offset cannot wrap. Example: size 1000,
    // offset 998 and count 4 return false, because 4 > 2.
    if (offset < 0 || offset > static_cast<std::int64_t>(image->size()) ||
        count > image->size() - static_cast<std::size_t>(offset)) {
      return false;
    }
    // Reached only for a range that lies wholly inside the string, so copy takes exactly `count`
    // bytes.
    image->copy(static_cast<char*>(buffer), count, static_cast<std::size_t>(offset));
    return true;
  };
  std::unique_ptr<UdfVolume> volume = UdfVolume::Mount(read, size);
  if (!volume) return nullptr;
  return std::make_unique<UdfImage>(std::move(volume), root);
}

}  // namespace io
