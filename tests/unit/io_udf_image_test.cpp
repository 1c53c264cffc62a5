// The UDF image reader on images that genisoimage makes, whole and damaged: whatever is
// wrong with an image, each read either gives the file's exact bytes or ends in the
// program's read or open error, and nothing crashes or hangs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bluray/playlist_reader.h"
#include "common/error.h"
#include "fixtures/ifo_builder.h"
#include "fixtures/mpls_builder.h"
#include "io/udf_image.h"
#include "io/wildcard.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

constexpr size_t kBlock = 2048;

// A disc with both structures: three playlists and two title sets.
std::map<std::string, std::string> DiscFiles() {
  std::map<std::string, std::string> files;
  for (int n = 1; n <= 3; ++n) {
    fixtures::MplsPlaylist playlist;
    fixtures::MplsPlayItem item;
    item.out = fixtures::Ticks(600u * static_cast<std::uint32_t>(n));
    playlist.items.push_back(item);
    for (std::uint32_t k = 0; k < 5; ++k) playlist.marks.push_back(fixtures::EntryMark(0, fixtures::Ticks(100 * k)));
    files["BDMV/PLAYLIST/0080" + std::to_string(n) + ".mpls"] = fixtures::BuildMpls(playlist);
  }
  for (int n = 1; n <= 2; ++n) {
    fixtures::IfoTitleSet set;
    set.chains.push_back(fixtures::OneProgramPerCell({fixtures::PalTime(0, 0, 10), fixtures::PalTime(0, 1, n)}));
    files["VIDEO_TS/VTS_0" + std::to_string(n) + "_0.IFO"] = fixtures::BuildIfo(set);
  }
  return files;
}

std::string MakeImage(const fs::path& root) {
  test_support::RunOptions options;
  options.program = "/usr/bin/genisoimage";
  const fs::path image = root.parent_path() / "made.iso";
  const auto made = test_support::RunProgram({"-quiet", "-udf", "-o", image.string(), root.string()}, options);
  if (made.exit_code != 0) throw std::runtime_error("genisoimage failed: " + made.err);
  return ReadFile(image);
}

class UdfImageTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, bytes] : files_) WriteFile(dir_.path() / "root" / name, bytes);
    image_ = MakeImage(dir_.path() / "root");
  }

  // Everything the disc code asks of an image. With `exact`, a file that is read must
  // come back as it went in (a damaged image may also change file bytes, which nothing
  // in the format can tell). Returns how many files came back whole.
  int ReadAll(const std::string& bytes, bool exact = true) {
    const std::string path = dir_ / "disc.iso";
    const std::string root = path + "/";
    WriteFile(path, bytes);
    const auto files = io::OpenUdfImage(path, root);
    if (!files) return 0;
    int whole = 0;
    std::set<std::string> names;
    for (const std::string folder : {"BDMV/PLAYLIST/", "VIDEO_TS/"}) {
      std::string pattern = root;
      pattern.append(folder).append("*");
      files->MatchesAny(pattern);
      for (const std::string& name : files->FindEntries(pattern)) names.insert(folder + name);
    }
    for (const auto& [name, expected] : files_) names.insert(name);
    for (const std::string& name : names) {
      const std::string inside = root + name;
      files->FileExists(inside);
      try {
        const std::string read = files->Load(inside).bytes();
        const auto known = files_.find(name);
        if (known != files_.end()) {
          if (exact) {
            EXPECT_EQ(read, known->second) << name << " read wrong from an image of " << bytes.size() << " bytes";
          }
          if (read == known->second) ++whole;
        }
        if (name.find(".mpls") != std::string::npos) bluray::ReadPlaylistSummary(*files, inside);
      } catch (const common::Error& error) {
        const std::string message = error.what();
        // A damaged playlist may also fail as a playlist; the reading itself fails only so.
        EXPECT_TRUE(message == "Stream read error" || message == "Unable to open file \"" + inside + "\"" ||
                    message.find("out of bounds") != std::string::npos)
            << message;
      }
    }
    return whole;
  }

  TempDir dir_;
  std::map<std::string, std::string> files_ = DiscFiles();
  std::string image_;
};

TEST_F(UdfImageTest, WholeImageGivesEveryFile) {
  EXPECT_EQ(ReadAll(image_), 5);
  const std::string path = dir_ / "disc.iso";
  const auto files = io::OpenUdfImage(path, path + "/");
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->IsDriveRoot(path + "/"));
  EXPECT_FALSE(files->IsDriveRoot(path + "/BDMV/"));
  EXPECT_EQ(files->FindEntries(path + "/VIDEO_TS/*.ifo"), (std::vector<std::string>{"VTS_01_0.IFO", "VTS_02_0.IFO"}));
  EXPECT_TRUE(files->MatchesAny(path + "/BDMV/PLAYLIST/*.MPLS"));
  EXPECT_FALSE(files->MatchesAny(path + "/BDMV/*.mpls"));
  EXPECT_TRUE(files->FileExists(path + "/VIDEO_TS/VTS_01_0.IFO"));
  EXPECT_FALSE(files->FileExists(path + "/VIDEO_TS")) << "a folder is no file";
  EXPECT_FALSE(files->FileExists(dir_ / "VIDEO_TS/VTS_01_0.IFO")) << "outside the image";
  try {
    files->Load(path + "/VIDEO_TS/VTS_09_0.IFO");
    ADD_FAILURE() << "no error";
  } catch (const common::Error& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to open file \"" + path + "/VIDEO_TS/VTS_09_0.IFO\"");
  }
}

// Cut at every block boundary and a little either side of it: the volume is found or
// not, and every file is read whole or refused.
TEST_F(UdfImageTest, TruncatedImagesReadWholeFilesOrFail) {
  int images_with_files = 0;
  for (size_t blocks = 0; blocks * kBlock <= image_.size(); ++blocks) {
    for (const size_t length : {blocks * kBlock, blocks * kBlock + kBlock / 2}) {
      if (length > image_.size()) continue;
      if (ReadAll(image_.substr(0, length)) > 0) ++images_with_files;
    }
  }
  EXPECT_GT(images_with_files, 0);
}

// Sets the tag checksum of the descriptor at `offset`, so that a damaged descriptor is
// still taken for one and its fields are read.
void FixTagChecksum(std::string& image, size_t offset) {
  unsigned sum = 0;
  for (size_t i = 0; i < 16; ++i) {
    if (i != 4) sum += static_cast<unsigned char>(image[offset + i]);
  }
  image[offset + 4] = static_cast<char>(sum & 0xFF);
}

bool TagChecksumHolds(const std::string& image, size_t offset) {
  if (offset + 16 > image.size()) return false;
  unsigned sum = 0;
  for (size_t i = 0; i < 16; ++i) {
    if (i != 4) sum += static_cast<unsigned char>(image[offset + i]);
  }
  return static_cast<unsigned char>(image[offset + 4]) == (sum & 0xFF);
}

// A volume descriptor's tag (identifiers 1 to 255).
bool IsTag(const std::string& image, size_t offset) {
  return TagChecksumHolds(image, offset) && image[offset] != 0 && image[offset + 1] == 0;
}

// Random bytes changed inside the descriptors, folders and file entries, with their
// tag checksums set again so that the reader goes on to read the changed fields.
TEST_F(UdfImageTest, MutatedStructuresReadOrFailCleanly) {
  // Volume descriptors (1 to 9) and file structures (256 to 266): file set descriptor,
  // file identifiers, file entries, extended file entries.
  std::vector<size_t> tags;
  for (size_t offset = 0; offset + 16 <= image_.size(); offset += 2) {
    const unsigned low = static_cast<unsigned char>(image_[offset]);
    const unsigned id = low | static_cast<unsigned>(static_cast<unsigned char>(image_[offset + 1])) << 8;
    if (((id >= 1 && id <= 9) || (id >= 256 && id <= 266)) && TagChecksumHolds(image_, offset)) tags.push_back(offset);
  }
  ASSERT_GT(tags.size(), 10u);
  std::mt19937 random(12);
  for (int round = 0; round < 400; ++round) {
    std::string damaged = image_;
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < changes; ++c) {
      const size_t tag = tags[random() % tags.size()];
      const size_t offset = tag + random() % 256;
      if (offset >= damaged.size()) continue;
      damaged[offset] = static_cast<char>(random() % 4 == 0 ? 0xFF : random() & 0xFF);
      if (offset >= tag + 16 || offset == tag + 4) continue;
      FixTagChecksum(damaged, tag);
    }
    for (const size_t tag : tags) FixTagChecksum(damaged, tag);
    ReadAll(damaged, false);
  }
}

void PutLittleEndian(std::string& image, size_t offset, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) image[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The logical volume descriptor names where the file set descriptor lies. An area that
// ends exactly at the last 32-bit block number, in a partition or none, makes the
// library's search for that descriptor go on for ever; a long one past the image's end
// makes it ask for millions of blocks that are not there.
TEST_F(UdfImageTest, FileSetAreaEndingAtTheLastBlockNumberEnds) {
  constexpr int kLogicalVolumeDescriptor = 6;
  constexpr size_t kFileSetLocation = 248;  // long_ad: length, block, partition
  struct Case {
    std::uint32_t length;
    std::uint32_t block;
    std::uint32_t partition;
  };
  const Case cases[] = {
      {0, 0xFFE00000u, 0},                           // length 0: the area's end wraps round to 0xFFFFFFFF
      {0, 0xFFE00000u, 7},                           // the same in a partition that does not exist
      {2048, 0xFFFFFFFFu, 0},                        // one block, the last one
      {0x3FFFF800u, 0xFFF80000u, 0}, {0, 0x100, 0},  // two million blocks, nearly all past the image's end: given up
  };
  std::vector<size_t> descriptors;  // the main one and its reserve copy
  for (size_t offset = 16 * kBlock; offset < image_.size(); offset += kBlock) {
    if (IsTag(image_, offset) && image_[offset] == kLogicalVolumeDescriptor) descriptors.push_back(offset);
  }
  ASSERT_FALSE(descriptors.empty());
  for (const Case& c : cases) {
    std::string damaged = image_;
    for (const size_t lvd : descriptors) {
      PutLittleEndian(damaged, lvd + kFileSetLocation, c.length, 4);
      PutLittleEndian(damaged, lvd + kFileSetLocation + 4, c.block, 4);
      PutLittleEndian(damaged, lvd + kFileSetLocation + 8, c.partition, 2);
    }
    EXPECT_EQ(ReadAll(damaged), 0) << c.block;
  }
}

// The file identifier (tag 257) of the entry `name`: its offset in the image, or 0.
// Byte map: 19 L_FI, 20..35 ICB (long_ad: 4 length, 4 block, 2 partition, 6 own use),
// 36, 37 L_IU, then L_IU bytes and the name (a compression byte 8, one byte a letter).
size_t FileIdentifier(const std::string& image, const std::string& name) {
  constexpr int kFileIdentifier = 257;
  for (size_t offset = 0; offset + 40 + name.size() <= image.size(); offset += 4) {
    if (static_cast<unsigned char>(image[offset]) != (kFileIdentifier & 0xFF) || image[offset + 1] != 1 ||
        !TagChecksumHolds(image, offset)) {
      continue;
    }
    const size_t name_length = static_cast<unsigned char>(image[offset + 19]);
    const size_t own_use = static_cast<unsigned char>(image[offset + 36]) |
                           static_cast<size_t>(static_cast<unsigned char>(image[offset + 37])) << 8;
    const size_t name_at = offset + 38 + own_use;
    if (name_length == name.size() + 1 && name_at + name_length <= image.size() &&
        image.compare(name_at + 1, name.size(), name) == 0) {
      return offset;
    }
  }
  return 0;
}

// A folder entry that leads back to its own folder, or to the root: the names the disc
// code asks for are looked up along their path only, so a loop is never walked round,
// and the files that still have their place are read whole.
TEST_F(UdfImageTest, FolderLoopsEndInNotFound) {
  const size_t bdmv = FileIdentifier(image_, "BDMV");
  const size_t playlist = FileIdentifier(image_, "PLAYLIST");
  const size_t video_ts = FileIdentifier(image_, "VIDEO_TS");
  ASSERT_NE(bdmv, 0u);
  ASSERT_NE(playlist, 0u);
  ASSERT_NE(video_ts, 0u);
  constexpr size_t kIcb = 20;
  struct Case {
    const char* what;
    size_t entry;   // the entry changed
    size_t target;  // the entry whose folder it now leads to
  };
  const Case cases[] = {
      {"PLAYLIST is BDMV", playlist, bdmv},
      {"BDMV is VIDEO_TS", bdmv, video_ts},
  };
  for (const Case& c : cases) {
    std::string damaged = image_;
    damaged.replace(c.entry + kIcb, 16, image_.substr(c.target + kIcb, 16));
    FixTagChecksum(damaged, c.entry);
    const std::string path = dir_ / "disc.iso";
    WriteFile(path, damaged);
    const auto files = io::OpenUdfImage(path, path + "/");
    ASSERT_TRUE(files) << c.what;
    EXPECT_FALSE(files->MatchesAny(path + "/BDMV/PLAYLIST/*.mpls")) << c.what;
    EXPECT_FALSE(files->FileExists(path + "/BDMV/PLAYLIST/PLAYLIST/PLAYLIST/00801.mpls")) << c.what;
    EXPECT_TRUE(files->FileExists(path + "/VIDEO_TS/VTS_01_0.IFO")) << c.what;
    EXPECT_EQ(ReadAll(damaged), 2) << c.what << ": the title sets are still read whole";
  }
}

TEST(WildcardTest, LastComponentWithoutRegardToCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.mpls", "00800.mpls", true},
      {"*.mpls", "00800.MPLS", true},
      {"*.IFO", "vts_01_0.ifo", true},
      {"*.IFO", "VTS_01_0.BUP", false},
      {"*.IFO", "IFO", false},
      {"*", "", true},
      {"VTS_0?_0.IFO", "VTS_01_0.IFO", true},
      {"VTS_0?_0.IFO", "VTS_1_0.IFO", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*.mpls", "x.mpls.bak", false},
  };
  for (const Case& c : cases) EXPECT_EQ(io::MatchesWildcard(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

}  // namespace
