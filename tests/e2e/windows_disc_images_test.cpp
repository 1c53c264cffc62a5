// Disc images named by a file path in place of a drive, through the .exe under Wine: as
// genisoimage -udf makes them (UDF 1.02) and as the test image writer makes them (UDF 2.50
// with a metadata partition, the Blu-ray layout). Every command form gives what the same
// disc gives as a folder on Linux; files that are no image, missing ones and paths into
// an image give the fixed message.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/windows_bench.h"

namespace {

using test_support::Comparison;
using test_support::Export;
using test_support::SameBytes;
using test_support::WindowsBench;

struct ImageKind {
  const char* name;
  const char* suffix;  // of the image files on F: ("both<suffix>.iso")
};

void PrintTo(const ImageKind& kind, std::ostream* out) { *out << kind.name; }

class WindowsDiscImages : public ::testing::TestWithParam<ImageKind> {};

TEST_P(WindowsDiscImages, EveryCommandFormAsTheFolderOnLinux) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const std::string suffix = GetParam().suffix;
  const std::string bluray = "F:\\both" + suffix + ".iso";
  const std::string dvd = "F:\\Größe\\dvd" + suffix + ".iso";
  const std::string bdmv = (bench.discs().both / "BDMV").string();
  const std::string video_ts = (bench.discs().dvd / "VIDEO_TS").string();
  std::vector<Comparison> cases = {{"Blu-ray listing", {bluray}, {bdmv}}, {"DVD listing", {dvd}, {video_ts}}};
  for (const std::string& p : bench.discs().playlists) {
    cases.push_back({"show playlist " + p, {bluray, p}, {bdmv, p}});
    cases.push_back(Export("image-bd-" + p + "-ogg", "ogg", {bluray, p}, {bdmv, p}));
    cases.push_back(Export("image-bd-" + p + "-xml", "xml", {bluray, p}, {bdmv, p}));
  }
  std::string listed;
  for (const auto& [vts, title] : bench.discs().titles) {
    if (vts != listed) cases.push_back({"show title set " + vts, {dvd, vts}, {video_ts, vts}});
    listed = vts;
    const std::string t = std::to_string(title);
    const std::string name = std::string("image-dvd-").append(vts).append("-").append(t);
    cases.push_back({"chapters of " + name, {dvd, vts, t}, {video_ts, vts, t}});
    cases.push_back(Export(name + "-ogg", "ogg", {dvd, vts, t}, {video_ts, vts, t}));
    cases.push_back(Export(name + "-xml", "xml", {dvd, vts, t}, {video_ts, vts, t}));
  }
  bench.Compare(cases);

  EXPECT_TRUE(SameBytes("The MPLS parameter is invalid.\r\n", bench.RunWindows({bluray, "77777"})));
  for (const std::string& form : {std::string("F:\\notes.iso"), std::string("F:\\missing.iso"), bluray + "\\BDMV"}) {
    SCOPED_TRACE("form " + form);
    EXPECT_TRUE(SameBytes("No Bluray or DVD structure detected!\r\n", bench.RunWindows({form})));
  }
}

INSTANTIATE_TEST_SUITE_P(Udf, WindowsDiscImages,
                         ::testing::Values(ImageKind{"Udf102Genisoimage", ""}, ImageKind{"Udf250Metadata", "250"}),
                         [](const ::testing::TestParamInfo<ImageKind>& kind) { return kind.param.name; });

}  // namespace
