// Disc images as a user meets them: UDF images made at test time from the sample discs
// and from the real disc files of the corpus, by genisoimage (UDF 1.02, as DVD images
// are) and by the test image writer (UDF 2.50 with a metadata partition, as Blu-ray
// discs are), given as parameter 1 in place of a drive. Every command form must print the same bytes and write the same
// files for the image as for the same disc as a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/hostile_udf_images.h"
#include "fixtures/ifo_builder.h"
#include "fixtures/udf_builder.h"
#include "support/database.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::RunCli;
using test_support::RunOptions;
using test_support::TempDir;

const char kNoStructure[] = "No Bluray or DVD structure detected!\r\n";

// Who writes the images.
enum class Writer { kGenisoimage, kUdf250 };

std::string WriterName(const testing::TestParamInfo<Writer>& info) {
  return info.param == Writer::kGenisoimage ? "Genisoimage" : "Udf250";
}

// An image of the folder `root` (which holds BDMV/ or VIDEO_TS/).
void MakeImage(const fs::path& root, const fs::path& image, Writer writer) {
  RunOptions options;
  std::vector<std::string> args{root.string(), image.string()};
  if (writer == Writer::kGenisoimage) {
    options.program = "/usr/bin/genisoimage";
    args = {"-quiet", "-udf", "-o", image.string(), root.string()};
  } else {
    options.program = TESSELLA_UDF_IMAGE_TOOL;
  }
  const test_support::ProgramResult made = test_support::RunProgram(args, options);
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

// The files a run left in its output folder, by name.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// The same disc as a folder (a BDMV or VIDEO_TS folder, not a drive root) and as an image.
struct Disc {
  std::string folder;
  std::string image;
};

// Runs the command with the folder and then with the image in front, each in an empty
// output folder, and expects the same console bytes and the same written files.
// `run` runs the program (with or without the test server).
template <typename Run>
void ExpectSameOutput(const Disc& disc, const std::vector<std::string>& rest, Run run) {
  TempDir folder_out;
  TempDir image_out;
  std::vector<std::string> folder_args{disc.folder};
  std::vector<std::string> image_args{disc.image};
  folder_args.insert(folder_args.end(), rest.begin(), rest.end());
  image_args.insert(image_args.end(), rest.begin(), rest.end());
  RunOptions in_folder_out;
  in_folder_out.cwd = folder_out.path();
  RunOptions in_image_out;
  in_image_out.cwd = image_out.path();
  std::string context = disc.image;
  for (const auto& arg : rest) context += " " + arg;
  EXPECT_EQ(run(image_args, in_image_out), run(folder_args, in_folder_out)) << context;
  EXPECT_EQ(FilesIn(image_out.path()), FilesIn(folder_out.path())) << context;
}

std::string Plain(const std::vector<std::string>& args, const RunOptions& options) { return RunCli(args, options); }

std::vector<std::string> Stems(const fs::path& folder, const std::string& extension) {
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == extension) stems.push_back(entry.path().stem().string());
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

// Every command form of disc mode on a Blu-ray disc: the listing (which reads every
// playlist), and the chapters and both exports of the first `shown` playlists.
void ExpectSameBluray(const Disc& disc, const fs::path& playlists, size_t shown) {
  ExpectSameOutput(disc, {}, Plain);
  const std::vector<std::string> numbers = Stems(playlists, ".mpls");
  for (size_t k = 0; k < numbers.size() && k < shown; ++k) {
    ExpectSameOutput(disc, {numbers[k]}, Plain);
    ExpectSameOutput(disc, {numbers[k], "--ogg=out"}, Plain);
    ExpectSameOutput(disc, {numbers[k], "--xml=out"}, Plain);
  }
  ExpectSameOutput(disc, {"99999"}, Plain);
}

// The same on a DVD: the title-set listing (which reads every title set), and for the
// first `shown` title sets their titles, the chapters of title 1 and of one past the
// table, and title 1's exports.
void ExpectSameDvd(const Disc& disc, const fs::path& video_ts, size_t shown) {
  ExpectSameOutput(disc, {}, Plain);
  size_t done = 0;
  for (const std::string& set : Stems(video_ts, ".IFO")) {
    if (set == "VIDEO_TS") continue;
    if (done++ == shown) break;
    ExpectSameOutput(disc, {set}, Plain);
    for (const std::string title : {"1", "40"}) ExpectSameOutput(disc, {set, title}, Plain);
    ExpectSameOutput(disc, {set, "1", "--ogg=out"}, Plain);
    ExpectSameOutput(disc, {set, "1", "--xml=out"}, Plain);
  }
  ExpectSameOutput(disc, {"VTS_77_0", "1"}, Plain);
}

// The sample discs of the demo, written by the sample tool, each as a drive root of its own.
class SampleDiscImages : public testing::TestWithParam<Writer> {
 protected:
  void SetUp() override {
    RunOptions options;
    options.program = TESSELLA_SAMPLE_DISC_TOOL;
    ASSERT_EQ(test_support::RunProgram({dir_.path().string()}, options).exit_code, 0);
    MakeImage(dir_.path() / "BLURAY", dir_.path() / "bluray.iso", GetParam());
    MakeImage(dir_.path() / "DVD", dir_.path() / "dvd.iso", GetParam());
  }
  Disc Bluray() const { return {dir_ / "BLURAY/BDMV", dir_ / "bluray.iso"}; }
  Disc Dvd() const { return {dir_ / "DVD/VIDEO_TS", dir_ / "dvd.iso"}; }

  TempDir dir_;
};

TEST_P(SampleDiscImages, EveryBlurayCommandAsForTheFolder) {
  ExpectSameBluray(Bluray(), dir_.path() / "BLURAY/BDMV/PLAYLIST", 100);
  EXPECT_EQ(RunCli({Bluray().image}),
            "MPLS : playtime:    chapters:\r\n00800: 01:50:12.407 24\r\n00003: 00:25:00.000 4\r\n"
            "00002: 00:12:34.560 3\r\n");
}

TEST_P(SampleDiscImages, EveryDvdCommandAsForTheFolder) {
  ExpectSameDvd(Dvd(), dir_.path() / "DVD/VIDEO_TS", 100);
  EXPECT_EQ(RunCli({Dvd().image}), "1)  VTS_01_0.IFO  3 title(s)\r\n2)  VTS_02_0.IFO  1 title(s)\r\n");
}

// A title set or playlist named in another letter case than the image holds it is
// found inside the image as in a folder; of two names differing only in case, neither.
TEST_P(SampleDiscImages, NamesInAnyLetterCaseAsForTheFolder) {
  ExpectSameOutput(Dvd(), {"vts_01_0"}, Plain);
  ExpectSameOutput(Dvd(), {"Vts_01_0", "1", "--ogg=out"}, Plain);
  EXPECT_EQ(RunCli({Dvd().image, "vts_01_0", "1"}), RunCli({Dvd().image, "VTS_01_0", "1"}));

  const fs::path playlists = dir_.path() / "BLURAY/BDMV/PLAYLIST";
  const std::string exact = RunCli({Bluray().image, "00800"});
  fs::rename(playlists / "00800.mpls", playlists / "00800.MPLS");
  fs::copy_file(playlists / "00003.mpls", playlists / "00003.MPLS");
  MakeImage(dir_.path() / "BLURAY", dir_.path() / "upper.iso", GetParam());
  const Disc upper{Bluray().folder, dir_ / "upper.iso"};
  EXPECT_EQ(RunCli({upper.image, "00800"}), exact);
  ExpectSameOutput(upper, {"00800", "--xml=out"}, Plain);
  ExpectSameOutput(upper, {"00003"}, Plain);  // two candidates: neither is taken
}

TEST_P(SampleDiscImages, BothStructuresOnOneImageIsABluray) {
  fs::copy(dir_.path() / "DVD/VIDEO_TS", dir_.path() / "BLURAY/VIDEO_TS");
  MakeImage(dir_.path() / "BLURAY", dir_.path() / "both.iso", GetParam());
  EXPECT_EQ(RunCli({dir_ / "both.iso"}), RunCli({Bluray().folder}));
}

TEST_P(SampleDiscImages, NoImageOrNoStructureFindsNothing) {
  test_support::WriteFile(dir_.path() / "notes.iso", std::string(300000, 'x'));
  test_support::WriteFile(dir_.path() / "empty.iso", "");
  fs::create_directories(dir_.path() / "other/FILM");
  test_support::WriteFile(dir_.path() / "other/FILM/readme.txt", "no disc here");
  MakeImage(dir_.path() / "other", dir_.path() / "other.iso", GetParam());
  // Empty UDF file systems as udftools makes them: revision 2.01 for a hard disk, and
  // 2.50 (the Blu-ray revision) for a BD-R, which here comes with a virtual allocation
  // table that the reader does not read.
  RunOptions mkudffs;
  mkudffs.program = "/usr/sbin/mkudffs";
  for (const std::string media : {"hd", "bdr"}) {
    const std::string revision = media == "hd" ? "--udfrev=2.01" : "--udfrev=2.50";
    const test_support::ProgramResult made = test_support::RunProgram(
        {"--media-type=" + media, revision, "--blocksize=2048", "--new-file", dir_ / ("udf-" + media + ".iso"), "4000"},
        mkudffs);
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  for (const std::string name : {"notes.iso", "empty.iso", "other.iso", "missing.iso", "udf-hd.iso", "udf-bdr.iso"}) {
    EXPECT_EQ(RunCli({dir_ / name}), kNoStructure) << name;
    EXPECT_EQ(RunCli({dir_ / name, "00800", "--ogg=x"}), kNoStructure) << name;
  }
  // A folder inside an image is no path the program looks into.
  EXPECT_EQ(RunCli({dir_ / "bluray.iso/BDMV"}), kNoStructure);
}

// The exports with names from the chapter database: the same files and log rows for the
// image as for the folder.
TEST_P(SampleDiscImages, NamedExportsAsForTheFolder) {
  TESSELLA_NEED_DATABASE();
  // A database block of its own for each writer's images.
  const int number = GetParam() == Writer::kGenisoimage ? 212 : 218;
  const std::string user = "images" + std::to_string(number);
  test_support::DatabaseBlock block(number);
  block.AddUser(user, "pw");
  test_support::MovieRow movie{block.Fid(1), "Image"};
  movie.sprache = test_support::SqlLiteral("German");
  block.AddMovie(movie);
  std::vector<test_support::ChapterRow> rows;
  for (int k = 1; k <= 30; ++k) rows.push_back({1, k, "Kapitel " + std::to_string(k), "", "", 0});
  block.AddChapters(block.Fid(1), rows);
  const std::vector<std::string> login{"--user=" + user, "--pass=pw", "--mid=" + std::to_string(block.Fid(1))};
  const auto named = [&](std::vector<std::string> args, const RunOptions& options) {
    args.insert(args.end(), login.begin(), login.end());
    return test_support::RunCliOn(block.server_folder(), args, options);
  };
  for (const std::string option : {"--ogg=named", "--xml=named"}) {
    ExpectSameOutput(Bluray(), {"00800", option}, named);
    ExpectSameOutput(Dvd(), {"VTS_01_0", "1", option}, named);
  }
  const test_support::SqlRows logs = block.LogRows();
  ASSERT_EQ(logs.size(), 8u);
  for (size_t k = 0; k < logs.size(); k += 2) EXPECT_EQ(logs[k].at(3), logs[k + 1].at(3));
}

INSTANTIATE_TEST_SUITE_P(Writers, SampleDiscImages, testing::Values(Writer::kGenisoimage, Writer::kUdf250), WriterName);

// The real IFO and MPLS files of the corpus, each folder of them on an image of its own.
class CorpusDiscImages : public testing::TestWithParam<Writer> {};

TEST_P(CorpusDiscImages, EveryCommandAsForTheFolder) {
  const fs::path corpus = test_support::CorpusPath();
  std::map<fs::path, std::vector<fs::path>> by_folder;
  for (const auto& entry : fs::recursive_directory_iterator(corpus / "files")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".IFO" || extension == ".mpls") by_folder[entry.path().parent_path()].push_back(entry.path());
  }
  int blurays = 0;
  int dvds = 0;
  for (const auto& [folder, files] : by_folder) {
    TempDir dir;
    const bool bluray = files.front().extension() == ".mpls";
    const fs::path inner = bluray ? dir.path() / "root/BDMV/PLAYLIST" : dir.path() / "root/VIDEO_TS";
    fs::create_directories(inner);
    for (const fs::path& file : files) fs::copy_file(file, inner / file.filename());
    MakeImage(dir.path() / "root", dir.path() / "disc.iso", GetParam());
    if (bluray) {
      ExpectSameBluray({dir / "root/BDMV", dir / "disc.iso"}, inner, 6);
      ++blurays;
    } else {
      ExpectSameDvd({dir / "root/VIDEO_TS", dir / "disc.iso"}, inner, 6);
      ++dvds;
    }
  }
  EXPECT_GE(blurays, 5);
  EXPECT_GE(dvds, 5);
}

INSTANTIATE_TEST_SUITE_P(Writers, CorpusDiscImages, testing::Values(Writer::kGenisoimage, Writer::kUdf250), WriterName);

// A file in an image that cannot be read prints the same "Stream read error" as on the
// file system, and its cause on standard error names the file in the image and what
// was wrong: a field past the file's end, or a damaged UDF file entry.
TEST(DiscImageFaults, StreamReadErrorNamesTheFileAndTheFault) {
  TempDir dir;
  fixtures::IfoTitleSet set;
  set.chains.push_back(fixtures::OneProgramPerCell({fixtures::PalTime(0, 1, 0)}));
  const std::string ifo = fixtures::BuildIfo(set);
  fixtures::UdfImage image = fixtures::BuildUdfImage(
      {{"VIDEO_TS/VTS_01_0.IFO", ifo.substr(0, 0xCA)}, {"VIDEO_TS/VTS_02_0.IFO", ifo}, {"VIDEO_TS/VTS_03_0.IFO", ifo}});
  // VTS_03_0's information length (bytes 56..63 of its entry): more than the image.
  image.bytes[image.entries.at("VIDEO_TS/VTS_03_0.IFO") + 62] = 0x7F;
  const std::string path = dir / "disc.iso";
  test_support::WriteFile(path, image.bytes);
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  };
  const std::string in_image = " in the image " + path + ": ";
  const Case cases[] = {
      {{"VTS_01_0"},
       "VIDEO_TS/VTS_01_0.IFO" + in_image + "a field of 4 byte(s) at byte 0xC8 lies past the file's end (202 bytes)"},
      {{"VTS_01_0", "1", "--ogg=" + dir / "out"},
       "VIDEO_TS/VTS_01_0.IFO" + in_image + "a field of 4 byte(s) at byte 0xC8 lies past the file's end (202 bytes)"},
      {{"VTS_03_0"}, "VIDEO_TS/VTS_03_0.IFO" + in_image + "its file entry gives a length larger than the whole image"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test_support::ProgramResult result = test_support::RunProgram(args);
    EXPECT_EQ(result.out, "Stream read error\r\n") << c.args[0];
    EXPECT_EQ(result.err, "tessellaPilotCLI: " + c.cause + "\r\n") << c.args[0];
  }
  EXPECT_EQ(RunCli({path, "VTS_02_0", "1"}), "00:00:00.000\r\n");
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
}

// Hostile images (extent chains that come round again, inflated sizes, endless areas, a
// folder loop): the program lists each or finds no structure, in bounded time.
TEST(DiscImageFaults, CraftedImagesListQuickly) {
  TempDir dir;
  const std::string path = dir / "crafted.iso";
  const fixtures::UdfImage base = fixtures::BuildUdfImage(fixtures::SmallBlurayDiscFiles());
  for (const fixtures::HostileUdfImage& crafted : fixtures::HostileUdfImages(base)) {
    test_support::WriteFile(path, crafted.bytes);
    const auto start = std::chrono::steady_clock::now();
    const test_support::ProgramResult result = test_support::RunProgram({path});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), crafted.seconds) << crafted.what;
    EXPECT_EQ(result.exit_code, 0) << crafted.what;
    const std::string& listed = result.out;
    // No structure, a listing, or the listing's stop at an unreadable playlist, whose
    // cause (on standard error) names the playlist in the image.
    EXPECT_TRUE(listed == kNoStructure || listed.rfind("MPLS : playtime:    chapters:\r\n", 0) == 0 ||
                listed == "exception at 00401000:\nStream read error.\r\n")
        << crafted.what << ": " << listed;
    if (listed == "exception at 00401000:\nStream read error.\r\n") {
      EXPECT_EQ(result.err.rfind("tessellaPilotCLI: BDMV/PLAYLIST/", 0), 0u) << crafted.what << ": " << result.err;
      EXPECT_NE(result.err.find(".mpls in the image " + path + ": "), std::string::npos) << crafted.what;
    } else if (listed == kNoStructure) {
      // Why: the image holds no disc folders, or its volume cannot be read.
      const std::string named = "tessellaPilotCLI: the disc image \"" + path + "\" holds neither";
      const std::string damaged = "tessellaPilotCLI: \"" + path + "\" holds a UDF volume that cannot be read";
      EXPECT_TRUE(result.err.rfind(named, 0) == 0 || result.err.rfind(damaged, 0) == 0) << crafted.what;
    } else {
      EXPECT_EQ(result.err, "") << crafted.what;
    }
  }
}

}  // namespace
