/*
 * Checks disc folder resolution on real temporary trees: a Blu-ray path resolves to its
 * BDMV/PLAYLIST folder and a DVD path to its VIDEO_TS folder, each ending in "/", and mount points
 * count as drive roots.
 */
#include <gtest/gtest.h>

#include "app/disc_path.h"
#include "platform/files.h"
#include "support/test_files.h"

namespace app {
namespace {

using test_support::TempDir;
using test_support::WriteFile;

TEST(DiscPath, FoldersHandedOnEndInTheSeparator) {
  TempDir dir;
  WriteFile(dir.path() / "a/BDMV/PLAYLIST/00001.mpls", "x");
  WriteFile(dir.path() / "b/VIDEO_TS/VTS_01_0.IFO", "x");
  EXPECT_EQ(ResolveBlurayFolder(io::FileSystem(), dir / "a/BDMV"), dir / "a/BDMV/PLAYLIST/");
  EXPECT_EQ(ResolveBlurayFolder(io::FileSystem(), dir / "a/BDMV/PLAYLIST/"), dir / "a/BDMV/PLAYLIST/");
  EXPECT_EQ(ResolveDvdFolder(io::FileSystem(), dir / "b/VIDEO_TS"), dir / "b/VIDEO_TS/");
  // The parent of VIDEO_TS does not resolve, so it yields an empty path and, below, no disc
  // structure.
  EXPECT_EQ(ResolveDvdFolder(io::FileSystem(), dir / "b"), "");
  EXPECT_EQ(DetectDiscStructure(io::FileSystem(), dir / "a/BDMV"), DiscStructure::kBluray);
  EXPECT_EQ(DetectDiscStructure(io::FileSystem(), dir / "b/VIDEO_TS/"), DiscStructure::kDvd);
  EXPECT_EQ(DetectDiscStructure(io::FileSystem(), dir / "b"), DiscStructure::kNone);
}

TEST(DiscPath, DriveRootsAreMountPoints) {
  EXPECT_TRUE(platform::IsDriveRoot("/"));
  EXPECT_TRUE(platform::IsDriveRoot("/proc/"));  // a file system of its own
  TempDir dir;
  EXPECT_FALSE(platform::IsDriveRoot(dir.path().string() + "/"));
  EXPECT_FALSE(platform::IsDriveRoot("//"));
  // At a drive root the resolvers give the disc folders directly below it.
  EXPECT_EQ(ResolveBlurayFolder(io::FileSystem(), "/"), "/BDMV/PLAYLIST/");
  EXPECT_EQ(ResolveDvdFolder(io::FileSystem(), "/"), "/VIDEO_TS/");
}

}  // namespace
}  // namespace app
