// The .exe under Wine names discs the Windows way: drive letters, backslashes, lower case,
// folders below a drive's root, non-ASCII folder names. Each form it understands lists
// what the Linux program lists for the same folder; the others give the fixed message or,
// for relative forms, nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/windows_bench.h"

namespace {

using test_support::Comparison;
using test_support::SameBytes;
using test_support::WindowsBench;
using test_support::WindowsRun;

TEST(WindowsDiscPaths, EveryFormListsAsTheLinuxProgramDoes) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const auto& d = bench.discs();
  const std::string both_bdmv = (d.both / "BDMV").string();
  const std::string dvd = (d.dvd / "VIDEO_TS").string();
  bench.Compare({
      {"root with colon: Blu-ray wins", {"D:"}, {both_bdmv}},
      {"root with backslash: Blu-ray wins", {"D:\\"}, {both_bdmv}},
      {"root in lower case", {"d:"}, {both_bdmv}},
      {"root of a DVD", {"E:"}, {dvd}},
      {"root of a DVD with backslash", {"E:\\"}, {dvd}},
      {"VIDEO_TS below the root", {"D:\\VIDEO_TS"}, {(d.both / "VIDEO_TS").string()}},
      {"VIDEO_TS below the root with backslash", {"D:\\VIDEO_TS\\"}, {(d.both / "VIDEO_TS").string()}},
      {"BDMV below the root", {"D:\\BDMV"}, {both_bdmv}},
      {"PLAYLIST below the root", {"D:\\BDMV\\PLAYLIST\\"}, {both_bdmv}},
      {"BDMV of a folder", {"D:\\Film\\BDMV"}, {(d.both / "Film/BDMV").string()}},
      {"BDMV of a folder with backslash", {"D:\\Film\\BDMV\\"}, {(d.both / "Film/BDMV").string()}},
      {"PLAYLIST of a folder", {"D:\\Film\\BDMV\\PLAYLIST"}, {(d.both / "Film/BDMV").string()}},
      {"VIDEO_TS of a non-ASCII folder", {"D:\\Größe\\VIDEO_TS"}, {(d.both / "Größe/VIDEO_TS").string()}},
      {"BDMV of a non-ASCII folder", {"D:\\Größe\\BDMV"}, {(d.both / "Größe/BDMV").string()}},
  });
}

TEST(WindowsDiscPaths, OtherFormsGiveTheMessageOrNothing) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  // Lower-case structure folders, a doubled separator, folders without a structure and
  // an unmapped drive.
  for (const std::string form :
       {"d:\\video_ts", "D:\\bdmv", "D:\\BDMV\\playlist", "D:\\\\", "E:\\\\", "D:\\Film", "D:\\Größe", "Q:", "Q:\\"}) {
    SCOPED_TRACE("form " + form);
    EXPECT_TRUE(SameBytes("No Bluray or DVD structure detected!\r\n", bench.RunWindows({form})));
  }
  // Relative forms, the empty one and none at all, from the disc's root, print nothing.
  WindowsRun in_disc_root;
  in_disc_root.cwd = bench.discs().both;
  const std::vector<std::vector<std::string>> silent = {
      {"VIDEO_TS"}, {"BDMV"}, {".\\VIDEO_TS"}, {"\\VIDEO_TS"}, {"\\\\localhost\\share\\VIDEO_TS"}, {""}, {}};
  for (const auto& args : silent) {
    SCOPED_TRACE("form '" + (args.empty() ? std::string("(no parameters)") : args[0]) + "'");
    EXPECT_TRUE(SameBytes("", bench.RunWindows(args, in_disc_root)));
  }
}

}  // namespace
