// The UDF reader on Blu-ray images (UDF 2.50, metadata partition and mirror) from the
// test image writer: the writer's images read the same with two independent readers
// (libudfread's own API, 7-Zip) as with ours; reserve copies stand in for damaged main
// ones; and crafted hostile images (extent chains that come round again, inflated sizes,
// endless areas, folder loops) end every read in the program's own errors.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "fixtures/hostile_udf_images.h"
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
  std::map<std::string, std::string> files_ = fixtures::SmallBlurayDiscFiles();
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
      {"main sequence's logical volume", 35 * fixtures::kUdfBlock},
      {"first anchor", 256 * fixtures::kUdfBlock},
      {"metadata file", metadata_file},
      {"root folder's entry in the metadata file", image_.entries.at("")},
  };
  for (const Case& c : cases) {
    std::string damaged = image_.bytes;
    damaged[c.offset] = 0x7F;
    EXPECT_EQ(ReadAll(damaged), files_) << c.what;
  }
}

// Crafted hostile images end each read in the program's own errors (the end-to-end tests
// time the program listing them).
TEST_F(UdfVolumeTest, CraftedImagesEndInTheProgramsErrors) {
  for (const fixtures::HostileUdfImage& crafted : fixtures::HostileUdfImages(image_)) {
    SCOPED_TRACE(crafted.what);
    ReadAll(crafted.bytes);
  }
}

}  // namespace
