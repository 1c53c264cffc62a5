// The UDF reader on Blu-ray images (UDF 2.50, metadata partition and mirror) from the
// test image writer: the writer's images read the same with two independent readers
// (libudfread's own API, 7-Zip) as with ours; reserve copies stand in for damaged main
// ones; and crafted hostile images (extent chains that come round again, inflated sizes,
// endless areas, folder loops) are refused or read in bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "fixtures/mpls_builder.h"
#include "fixtures/udf_builder.h"
#include "io/udf_image.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::RunOptions;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

constexpr std::size_t kBlock = 2048;
const char kNoStructure[] = "No Bluray or DVD structure detected!\r\n";

std::string Playlist(std::uint32_t minutes) {
  fixtures::MplsPlaylist playlist;
  fixtures::MplsPlayItem item;
  item.out = fixtures::Ticks(60 * minutes);
  playlist.items.push_back(item);
  for (std::uint32_t k = 0; k < 4; ++k) playlist.marks.push_back(fixtures::EntryMark(0, fixtures::Ticks(10 * k)));
  return fixtures::BuildMpls(playlist);
}

// Four playlists, a deeper folder, a name beyond Latin-1 and an empty file.
std::map<std::string, std::string> DiscFiles() {
  std::map<std::string, std::string> files;
  for (std::uint32_t n = 1; n <= 4; ++n) files["BDMV/PLAYLIST/0000" + std::to_string(n) + ".mpls"] = Playlist(n);
  files["BDMV/index.bdmv"] = std::string(70000, 'i');
  files["BDMV/BACKUP/PLAYLIST/00001.mpls"] = Playlist(1);
  files["CERTIFICATE/\xE5\x9C\x96.txt"] = "name in UTF-16";
  files
      ["CERTIFICATE/Gr\xC3\xB6\xC3\x9F"
       "e.txt"] = "name in Latin-1";
  files["empty"] = "";
  return files;
}

void Put(std::string& image, std::size_t offset, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) image[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

class UdfVolumeTest : public testing::Test {
 protected:
  // Every file read through our reader: the files read whole, by path; each read
  // otherwise ends in the program's own errors.
  std::map<std::string, std::string> ReadAll(const std::string& bytes) {
    std::map<std::string, std::string> read;
    const auto files = io::OpenUdfImageBytes(bytes, "/d/");
    if (!files) return read;
    for (const auto& [name, expected] : files_) {
      try {
        read[name] = files->Load("/d/" + name).bytes();
      } catch (const common::Error& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message == "Stream read error" || message == "Unable to open file \"/d/" + name + "\"") << message;
      }
    }
    return read;
  }

  std::string Peer(const std::vector<std::string>& args, const char* program) {
    RunOptions options;
    options.program = program;
    const test_support::ProgramResult result = RunProgram(args, options);
    EXPECT_EQ(result.exit_code, 0) << program << " " << args.back() << ": " << result.err;
    return result.out;
  }

  TempDir dir_;
  std::map<std::string, std::string> files_ = DiscFiles();
  fixtures::UdfImage image_ = fixtures::BuildUdfImage(files_);
};

TEST_F(UdfVolumeTest, WrittenImagesReadAsByIndependentReaders) {
  EXPECT_EQ(ReadAll(image_.bytes), files_);
  const auto files = io::OpenUdfImageBytes(image_.bytes, "/d/");
  ASSERT_TRUE(files);
  EXPECT_EQ(files->FindEntries("/d/BDMV/*"), (std::vector<std::string>{"BACKUP", "PLAYLIST", "index.bdmv"}));
  EXPECT_FALSE(files->FileExists("/d/BDMV/BACKUP"));
  EXPECT_TRUE(files->FileExists("/d/BDMV/BACKUP/PLAYLIST/00001.mpls"));
  EXPECT_FALSE(files->FileExists("/d/bdmv/PLAYLIST/00001.mpls")) << "folder names are taken as they are";

  const std::string path = dir_ / "disc.iso";
  WriteFile(path, image_.bytes);
#ifdef TESSELLA_UDFREAD_FILES
  std::string listed;
  for (const auto& [name, bytes] : files_) {
    listed += name + "\n";
    EXPECT_EQ(Peer({path, name}, TESSELLA_UDFREAD_FILES), bytes) << "libudfread: " << name;
  }
  std::set<std::string> peer_names;
  const std::string peer_list = Peer({path}, TESSELLA_UDFREAD_FILES);
  for (std::size_t at = 0, end; (end = peer_list.find('\n', at)) != std::string::npos; at = end + 1) {
    peer_names.insert(peer_list.substr(at, end - at));
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : files_) names.insert(name);
  EXPECT_EQ(peer_names, names);
#endif
  EXPECT_NE(Peer({"t", path}, "/usr/bin/7zz").find("Everything is Ok"), std::string::npos);
  for (const auto& [name, bytes] : files_) {
    EXPECT_EQ(Peer({"e", "-so", path, name}, "/usr/bin/7zz"), bytes) << "7-Zip: " << name;
  }
}

// The reserve volume descriptor sequence stands in for a damaged main one, the metadata
// file's mirror for a damaged metadata file or entry, the closing anchor for the first one.
TEST_F(UdfVolumeTest, ReserveCopiesStandInForDamagedOnes) {
  struct Case {
    const char* what;
    std::size_t offset;  // a byte that breaks that structure's tag
  };
  const std::size_t metadata_file = image_.partition;
  const Case cases[] = {
      {"main sequence's logical volume", 35 * kBlock},
      {"first anchor", 256 * kBlock},
      {"metadata file", metadata_file},
      {"root folder's entry in the metadata file", image_.entries.at("")},
  };
  for (const Case& c : cases) {
    std::string damaged = image_.bytes;
    damaged[c.offset] = 0x7F;
    EXPECT_EQ(ReadAll(damaged), files_) << c.what;
  }
}

// Hostile images through the program: each lists or finds no structure, in bounded time.
TEST_F(UdfVolumeTest, CraftedImagesListQuickly) {
  const std::size_t aed = image_.partition + 2 * kBlock;  // a free block of the type 1 partition
  const auto entry = [this](const std::string& name) { return image_.entries.at(name); };
  // Points every playlist's entry at the allocation extent block `aed` with the length
  // `length`.
  const auto chain_all = [&](std::string& image, std::uint64_t length) {
    for (std::uint32_t n = 1; n <= 4; ++n) {
      const std::size_t at = entry("BDMV/PLAYLIST/0000" + std::to_string(n) + ".mpls");
      Put(image, at + 56, length, 8);
      Put(image, at + 216, 3u << 30 | kBlock, 4);
      Put(image, at + 220, 2, 4);
      Put(image, at + 224, 0, 2);
      fixtures::SealDescriptor(image, at, 216 + 16);
    }
  };
  // An allocation extent block of 126 long extents, the last leading back to itself
  // (`zero`: 252 zero-length short ones and then the pointer).
  const auto self_chain = [&](std::string& image, bool zero) {
    const std::size_t count = kBlock - 24;
    Put(image, aed, 258, 2);
    Put(image, aed + 12, 2, 4);
    Put(image, aed + 20, count, 4);
    for (std::size_t k = 0; k + 16 <= count; k += 16) {
      const bool last = k + 32 > count;
      Put(image, aed + 24 + k, last ? (3u << 30 | kBlock) : zero ? 0 : kBlock, 4);
      Put(image, aed + 24 + k + 4, last ? 2 : 3, 4);
    }
    fixtures::SealDescriptor(image, aed, 24 + count);
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> craft;
    std::size_t pad_to;  // bytes, 0 for none
    double seconds;
  };
  const Case cases[] = {
      {"self-referencing extent chain",
       [&](std::string& image) {
         chain_all(image, 32 << 20);
         self_chain(image, false);
       },
       0, 1.0},
      {"zero-length extents and a pointer back",
       [&](std::string& image) {
         chain_all(image, 32 << 20);
         self_chain(image, true);
       },
       32 << 20, 2.0},
      {"self-referencing extent chain, padded",
       [&](std::string& image) {
         chain_all(image, 32 << 20);
         self_chain(image, false);
       },
       32 << 20, 2.0},
      {"a chain of 15,000 extent blocks through the padding, round to its start",
       [&](std::string& image) {
         const auto first = static_cast<std::uint32_t>((image.size() - image_.partition) / kBlock);
         image.resize(32 << 20, '\0');
         for (const std::size_t partition : {34 * kBlock, 50 * kBlock}) {
           Put(image, partition + 192, 0x00FFFFFF, 4);  // the partition reaches past the image
           fixtures::SealDescriptor(image, partition, 512);
         }
         chain_all(image, 32 << 20);
         for (std::uint32_t n = 1; n <= 4; ++n) {
           const std::size_t at = entry("BDMV/PLAYLIST/0000" + std::to_string(n) + ".mpls");
           Put(image, at + 220, first, 4);
           fixtures::SealDescriptor(image, at, 216 + 16);
         }
         const std::uint32_t count = 15000;
         for (std::uint32_t k = 0; k < count; ++k) {
           const std::size_t at = image_.partition + (first + k) * kBlock;
           Put(image, at, 258, 2);
           Put(image, at + 12, first + k, 4);
           Put(image, at + 20, 16, 4);
           Put(image, at + 24, 3u << 30 | kBlock, 4);
           Put(image, at + 28, k + 1 < count ? first + k + 1 : first, 4);
           fixtures::SealDescriptor(image, at, 24 + 16);
         }
       },
       0, 2.0},
      {"inflated file sizes",
       [&](std::string& image) {
         for (const std::uint64_t length : {std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
           const std::size_t at = entry("BDMV/PLAYLIST/00001.mpls");
           Put(image, at + 56, length, 8);
           fixtures::SealDescriptor(image, at, 216 + 16);
         }
       },
       0, 1.0},
      {"inflated folder size",
       [&](std::string& image) {
         const std::size_t at = entry("BDMV/PLAYLIST");
         Put(image, at + 56, std::uint64_t{1} << 40, 8);
         Put(image, at + 216, 0x3FFFF800, 4);
         fixtures::SealDescriptor(image, at, 216 + 8);
       },
       0, 1.0},
      {"endless file set area",
       [&](std::string& image) {
         for (const std::size_t lvd : {35 * kBlock, 51 * kBlock}) {
           Put(image, lvd + 248, 0x3FFFFFFF, 4);
           Put(image, lvd + 252, 5, 4);  // a block of the metadata partition that holds no file set
           fixtures::SealDescriptor(image, lvd, 440 + 70);
         }
       },
       0, 1.0},
      {"endless descriptor sequences",
       [&](std::string& image) {
         Put(image, 256 * kBlock + 16, 0xFFFFFFFF, 4);
         Put(image, 256 * kBlock + 24, 0xFFFFFFFF, 4);
         fixtures::SealDescriptor(image, 256 * kBlock, 512);
         // A volume descriptor pointer to itself in place of the terminator.
         for (const std::size_t pointer : {37 * kBlock, 53 * kBlock}) {
           Put(image, pointer, 3, 2);
           Put(image, pointer + 20, 16 * kBlock, 4);
           Put(image, pointer + 24, pointer / kBlock, 4);
           fixtures::SealDescriptor(image, pointer, 512);
         }
       },
       0, 1.0},
      {"folder loop",
       [&](std::string& image) {
         // PLAYLIST's identifier in BDMV's folder leads back to the root's entry.
         const std::string needle = std::string("\x08") + "PLAYLIST";
         for (std::size_t at = image.find(needle); at != std::string::npos; at = image.find(needle, at + 1)) {
           const std::size_t identifier = at - 38;
           if (image[identifier] != 1 || image[identifier + 1] != 1) continue;
           Put(image, identifier + 24, 1, 4);
           fixtures::SealDescriptor(image, identifier, (38 + needle.size() + 3) & ~std::size_t{3});
         }
       },
       0, 1.0},
  };
  for (const Case& c : cases) {
    std::string crafted = image_.bytes;
    c.craft(crafted);
    if (c.pad_to > crafted.size()) crafted.resize(c.pad_to, '\0');
    const std::string path = dir_ / "crafted.iso";
    WriteFile(path, crafted);
    const auto start = std::chrono::steady_clock::now();
    const test_support::ProgramResult result = test_support::RunProgram({path});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), c.seconds) << c.what;
    EXPECT_EQ(result.exit_code, 0) << c.what;
    const std::string& listed = result.out;
    // No structure, a listing, or the listing's stop at an unreadable playlist, whose
    // cause (on standard error) names the playlist in the image.
    EXPECT_TRUE(listed == kNoStructure || listed.rfind("MPLS : playtime:    chapters:\r\n", 0) == 0 ||
                listed == "exception at 00401000:\nStream read error.\r\n")
        << c.what << ": " << listed;
    if (listed == "exception at 00401000:\nStream read error.\r\n") {
      EXPECT_EQ(result.err.rfind("tessellaPilotCLI: BDMV/PLAYLIST/", 0), 0u) << c.what << ": " << result.err;
      EXPECT_NE(result.err.find(".mpls in the image " + path + ": "), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(result.err, "") << c.what;
    }
    ReadAll(crafted);
  }
}

}  // namespace
