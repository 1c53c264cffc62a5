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
using test_support::ProgramResult;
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
    const ProgramResult result = bench.RunWindowsWithCause({form});
    EXPECT_TRUE(SameBytes("No Bluray or DVD structure detected!\r\n", result.out));
    EXPECT_EQ(result.err.find("\r\n"), result.err.size() - 2) << "one cause line: " << result.err;
  }
  // What is given instead of the disc's own folder.
  WindowsRun own_folder;
  own_folder.cause_start = "\"D:\\Film\" is the disc's own folder, not a drive root: give its ";
  EXPECT_TRUE(SameBytes("No Bluray or DVD structure detected!\r\n", bench.RunWindows({"D:\\Film"}, own_folder)));
  // Relative forms, the empty one and none at all, from the disc's root, print nothing on
  // standard output and say why on standard error: the drive path to give for a folder.
  WindowsRun in_disc_root;
  in_disc_root.cwd = bench.discs().both;
  const std::vector<std::vector<std::string>> silent = {
      {"VIDEO_TS"}, {"BDMV"}, {".\\VIDEO_TS"}, {"\\VIDEO_TS"}, {"\\\\localhost\\share\\VIDEO_TS"}, {""}, {}};
  for (const auto& args : silent) {
    SCOPED_TRACE("form '" + (args.empty() ? std::string("(no parameters)") : args[0]) + "'");
    const ProgramResult result = bench.RunWindowsWithCause(args, in_disc_root);
    EXPECT_TRUE(SameBytes("", result.out));
    EXPECT_EQ(result.err.find("\r\n"), result.err.size() - 2) << "one cause line: " << result.err;
  }
  WindowsRun relative = in_disc_root;
  relative.cause_start = "the disc path \"VIDEO_TS\" is no drive path: give \"";
  EXPECT_TRUE(SameBytes("", bench.RunWindows({"VIDEO_TS"}, relative)));
}

}  // namespace
