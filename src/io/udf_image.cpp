#include "io/udf_image.h"

#include <udfread/blockinput.h>
#include <udfread/udfread.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/text.h"
#include "io/wildcard.h"
#include "platform/platform.h"

namespace io {

namespace {

constexpr std::int64_t kBlockSize = UDF_BLOCK_SIZE;

// Blocks one operation (an open, a folder listing, a file load) may read: a whole
// largest disc file and its metadata, with ample room. Past it every read fails, which
// ends the library's loops over allocation extents that point back at themselves.
constexpr std::int64_t kBlockBudget = kLargestDiscFile / kBlockSize + 8192;

// Refused reads (past the image's end or the budget) one operation may ask for. The
// library's search of the file set descriptor area goes on after failed reads, over an
// area of up to two million blocks; past this many refusals the operation is abandoned
// by unwinding out of the library (built with unwind tables; that search holds no
// allocation of its own).
constexpr std::int64_t kRefusedReads = 4096;

struct ReadsAbandoned {};

std::uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A logical volume descriptor (tag 6) names the area where the library searches the
// file set descriptor, block by block: bytes 248..251 its length (the low 30 bits),
// 252..255 its first block. The library computes the area's last block in 32-bit
// arithmetic and its search counts up to it and past failed reads; an area whose last
// block comes out as 0xFFFFFFFF never ends, and without a partition of that number no
// read is even asked for. Such a descriptor is handed over with a wrong tag checksum,
// so the library does not take it and finds no volume.
void RefuseEndlessFileSetArea(unsigned char* block) {
  constexpr int kLogicalVolumeDescriptor = 6;
  constexpr std::uint32_t kLengthMask = 0x3FFFFFFF;
  if (block[0] != kLogicalVolumeDescriptor || block[1] != 0) return;
  unsigned checksum = 0;
  for (int i = 0; i < 16; ++i) {
    if (i != 4) checksum += block[i];
  }
  if ((checksum & 0xFF) != block[4]) return;
  const std::uint32_t length = LittleEndian32(block + 248) & kLengthMask;
  const std::uint32_t last = LittleEndian32(block + 252) + (length - 1) / UDF_BLOCK_SIZE;
  if (last == 0xFFFFFFFFu) block[4] = static_cast<unsigned char>(~block[4]);
}

// The library reads the image through `input`, whose functions see only its address;
// it is the first member, so that address is also the volume's.
struct Volume {
  udfread_block_input input{};
  // The library reports damaged images on standard error; while an image is open that
  // goes nowhere (the program itself writes only to standard output).
  platform::StandardErrorSilenced quiet;
  platform::ImageFile file;
  udfread* udf = nullptr;
  std::int64_t blocks_left = kBlockBudget;
  std::int64_t refused = 0;

  explicit Volume(platform::ImageFile image) : file(std::move(image)) {
    input.read = &Volume::Read;
    input.size = &Volume::Size;
  }
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;
  ~Volume() {
    if (udf != nullptr) udfread_close(udf);
  }

  // Starts an operation with a fresh read budget.
  void Begin() {
    blocks_left = kBlockBudget;
    refused = 0;
  }

  static Volume& Of(udfread_block_input* input) { return *reinterpret_cast<Volume*>(input); }

  static std::uint32_t Size(udfread_block_input* input) {
    const std::int64_t blocks = Of(input).file.size() / kBlockSize;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(blocks, std::numeric_limits<std::uint32_t>::max()));
  }

  // Reads whole blocks that lie inside the image: the count read, or -1.
  static int Read(udfread_block_input* input, std::uint32_t lba, void* buffer, std::uint32_t blocks, int) {
    Volume& volume = Of(input);
    const std::int64_t first = lba;
    const std::int64_t available = std::min<std::int64_t>(blocks, volume.file.size() / kBlockSize - first);
    if (available <= 0 || available > volume.blocks_left) {
      if (++volume.refused > kRefusedReads) throw ReadsAbandoned{};
      return -1;
    }
    volume.blocks_left -= available;
    if (!volume.file.ReadAt(first * kBlockSize, buffer, static_cast<std::size_t>(available * kBlockSize))) return -1;
    auto* blocks_read = static_cast<unsigned char*>(buffer);
    for (std::int64_t k = 0; k < available; ++k) RefuseEndlessFileSetArea(blocks_read + k * kBlockSize);
    return static_cast<int>(available);
  }
};

// Runs one call into the library with a fresh read budget; an abandoned read ends in
// `on_abandon`.
template <typename Call, typename Result>
auto Guarded(Volume& volume, Call call, Result on_abandon) -> decltype(call()) {
  volume.Begin();
  try {
    return call();
  } catch (const ReadsAbandoned&) {
    return on_abandon;
  }
}

class UdfImage final : public DiscFiles {
 public:
  UdfImage(std::unique_ptr<Volume> volume, std::string root) : volume_(std::move(volume)), root_(std::move(root)) {}

  bool IsDriveRoot(const std::string& normalised_path) const override;
  bool FileExists(const std::string& path) const override;
  std::vector<std::string> FindEntries(const std::string& pattern) const override;
  bool MatchesAny(const std::string& pattern) const override;
  FileImage Load(const std::string& path) const override;

 private:
  // The path inside the image ("VIDEO_TS/VTS_01_0.IFO"), or false for a path outside it.
  bool Inside(const std::string& path, std::string& inner) const;

  std::unique_ptr<Volume> volume_;
  std::string root_;
};

}  // namespace

std::unique_ptr<DiscFiles> OpenUdfImage(const std::string& image_path, const std::string& root) {
  std::optional<platform::ImageFile> file = platform::ImageFile::Open(common::Utf8ToSystem(image_path));
  if (!file) return nullptr;
  auto volume = std::make_unique<Volume>(std::move(*file));
  udfread* udf = udfread_init();
  if (udf == nullptr) return nullptr;
  const int opened = Guarded(
      *volume, [&] { return udfread_open_input(udf, &volume->input); }, -1);
  if (opened < 0) {
    udfread_close(udf);
    return nullptr;
  }
  volume->udf = udf;
  return std::make_unique<UdfImage>(std::move(volume), root);
}

bool UdfImage::Inside(const std::string& path, std::string& inner) const {
  if (path.compare(0, root_.size(), root_) != 0) return false;
  inner = path.substr(root_.size());
  return true;
}

bool UdfImage::IsDriveRoot(const std::string& normalised_path) const { return normalised_path == root_; }

bool UdfImage::FileExists(const std::string& path) const {
  std::string inner;
  if (!Inside(path, inner)) return false;
  return Guarded(
      *volume_,
      [&] {
        UDFFILE* file = udfread_file_open(volume_->udf, inner.c_str());
        if (file == nullptr) return false;
        udfread_file_close(file);
        return true;
      },
      false);
}

std::vector<std::string> UdfImage::FindEntries(const std::string& pattern) const {
  std::string inner;
  if (!Inside(pattern, inner)) return {};
  const size_t separator = inner.rfind(platform::kPathSeparator);
  const std::string folder = separator == std::string::npos ? std::string() : inner.substr(0, separator);
  const std::string mask = separator == std::string::npos ? inner : inner.substr(separator + 1);
  return Guarded(
      *volume_,
      [&] {
        std::vector<std::string> names;
        UDFDIR* dir = udfread_opendir(volume_->udf, folder.c_str());
        if (dir == nullptr) return names;
        udfread_dirent entry{};
        while (udfread_readdir(dir, &entry) != nullptr) {
          if (entry.d_name != nullptr && MatchesWildcard(mask, entry.d_name)) names.emplace_back(entry.d_name);
        }
        udfread_closedir(dir);
        return names;
      },
      std::vector<std::string>());
}

bool UdfImage::MatchesAny(const std::string& pattern) const { return !FindEntries(pattern).empty(); }

FileImage UdfImage::Load(const std::string& path) const {
  std::string inner;
  const std::string not_found = "Unable to open file \"" + common::Utf8ToSystem(path) + "\"";
  if (!Inside(path, inner)) throw common::Error(not_found);
  enum class Outcome { kRead, kNotFound, kReadError };
  std::string bytes;
  const Outcome outcome = Guarded(
      *volume_,
      [&] {
        UDFFILE* file = udfread_file_open(volume_->udf, inner.c_str());
        if (file == nullptr) return Outcome::kNotFound;
        // The size comes from the image; it is held against the image and the disc file
        // bound before anything is allocated.
        const std::int64_t size = udfread_file_size(file);
        Outcome result = Outcome::kReadError;
        if (size >= 0 && size <= kLargestDiscFile && size <= volume_->file.size()) {
          bytes.resize(static_cast<size_t>(size));
          std::int64_t done = 0;
          while (done < size) {
            const ssize_t n = udfread_file_read(file, bytes.data() + done, static_cast<size_t>(size - done));
            if (n <= 0) break;
            done += n;
          }
          if (done == size) result = Outcome::kRead;
        }
        udfread_file_close(file);
        return result;
      },
      Outcome::kReadError);
  if (outcome == Outcome::kNotFound) throw common::Error(not_found);
  if (outcome == Outcome::kReadError) throw common::Error("Stream read error");
  return FileImage(std::move(bytes));
}

}  // namespace io
