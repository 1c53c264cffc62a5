// What a user learns when a command does nothing or fails: standard output keeps its fixed
// lines (or its silence), and one line on standard error says why and what to type
// instead. With TESSELLA_EXIT_STATUS=1 the exit status tells a script whether it failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_support::RunCliWithCause;
using test_support::RunOptions;
using test_support::SourcePath;
using test_support::TempDir;
using test_support::WriteFile;

// Every case whose path leads to no disc structure must print this exact line on standard output,
// carriage return included.
constexpr const char* kNoStructureLine = "No Bluray or DVD structure detected!\r\n";

// An image of `size` bytes whose volume recognition sequence (from sector 16) holds the
// given descriptor identifiers and nothing else.
std::string ImageWith(const std::vector<std::string>& identifiers, std::size_t size) {
  // The image starts all zero, so sectors before 16 and every sector after the last identifier
  // hold nothing a reader could take for a descriptor.
  std::string image(size, '\0');
  // Sector 16 of 2048-byte sectors starts at byte 32768.
  std::size_t at = std::size_t{16} * 2048;
  for (const std::string& id : identifiers) {
    // Byte 0 of each descriptor stays zero and the identifier goes from offset 1. `size` must
    // reach past the last descriptor's sector, or the string grows or replace throws.
    image.replace(at + 1, id.size(), id);
    // One descriptor per sector: {"BEA01", "NSR02", "TEA01"} fills sectors 16, 17 and 18.
    at += 2048;
  }
  return image;
}

TEST(Causes, EveryCommandThatDoesNothingOrFailsSaysWhy) {
  // Made canonical so the expected causes hold the same absolute paths the program prints; this
  // throws if the samples folder is not there.
  const std::string samples = fs::canonical(SourcePath("samples")).string();
  const std::string bdmv = samples + "/BLURAY/BDMV";
  const std::string video_ts = samples + "/DVD/VIDEO_TS";
  TempDir temp;
  // Only CD001 and 300 sectors: a volume recognition sequence with no UDF descriptor, for the "ISO
  // 9660 image without UDF" cause.
  WriteFile(temp.path() / "plain.iso", ImageWith({"CD001"}, std::size_t{300} * 2048));
  // UDF is recognised but the image stops at sector 40, and 40 * 2048 = 81920 is the size the "cut
  // short" cause reports.
  WriteFile(temp.path() / "cut.iso", ImageWith({"BEA01", "NSR02", "TEA01"}, std::size_t{40} * 2048));
  // 14 bytes, far below sector 16, for the "too short for a disc image" cause.
  WriteFile(temp.path() / "notes.iso", "just some text");
  fs::create_directories(temp.path() / "BDMV");
  // A disc with one copied playlist, which the --match case expects to yield no playlist to match.
  fs::create_directories(temp.path() / "loop/BDMV/PLAYLIST");
  fs::copy_file(SourcePath("samples/BLURAY/BDMV/PLAYLIST/00001.mpls"), temp.path() / "loop/BDMV/PLAYLIST/00001.mpls");
  // Lower-case video_ts, for the cause that asks for capitals.
  fs::create_directories(temp.path() / "film/video_ts");
  // The temporary folder is made canonical too, so its paths in the expected causes match even
  // when it lies behind a link.
  const std::string t = fs::canonical(temp.path()).string();

  // The usage forms are appended word for word to several causes, so any change in the program's
  // wording must be made here as well.
  const std::string dvd_forms =
      "tessellaPilotCLI /media/disc | tessellaPilotCLI /media/disc VTS_01_0 | tessellaPilotCLI /media/disc "
      "VTS_01_0 TITLE | tessellaPilotCLI /media/disc VTS_01_0 TITLE --ogg=NAME (or --xml=NAME) | tessellaPilotCLI "
      "/media/disc VTS_01_0 TITLE --ogg=NAME --user=NAME --pass=PASSWORD --mid=N";
  const std::string bluray_forms =
      "tessellaPilotCLI /media/disc | tessellaPilotCLI /media/disc 00800 | tessellaPilotCLI /media/disc 00800 "
      "--ogg=NAME (or --xml=NAME) | tessellaPilotCLI /media/disc 00800 --ogg=NAME --user=NAME --pass=PASSWORD --mid=N";
  const std::string database_form =
      "tessellaPilotCLI --user=NAME --pass=PASSWORD, then --mid=N, --range=N or --title=TEXT";
  // Arguments, the exact standard output and the expected line on standard error; an empty `out`
  // means the command must stay silent on standard output.
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string cause;
  } cases[] = {
      // Silent before: nothing on standard output.
      {{},
       "",
       "no parameters: give a disc (tessellaPilotCLI /media/disc) or a login (" + database_form +
           "); tessellaPilotCLI -h shows the help"},
      {{""}, "", "parameter 1 is empty: give the disc first (tessellaPilotCLI /media/disc)"},
      {{"samples/BLURAY/BDMV"},
       "",
       "the disc path \"samples/BLURAY/BDMV\" is not absolute: give \"" + samples + "/BLURAY/BDMV\""},
      {{"--pass=secret", "--user=me", "--mid=1"},
       "",
       "parameter 1 is --pass=..., but database mode begins with --user=: " + database_form +
           "; a disc is given first"},
      {{bdmv, "00800", "--ogg=a", "--xml=b"}, "", "give one export option, --ogg=NAME or --xml=NAME, not both"},
      {{bdmv, "00800", "--xml=b", "--mid=1"},
       "",
       "names from the chapter database need all of --user=NAME --pass=PASSWORD --mid=N after the export option: " +
           bluray_forms},
      {{bdmv, "00800", "x", "y"}, "", "a Blu-ray takes 1, 2, 3 or 6 parameters, not 4: " + bluray_forms},
      {{video_ts, "VTS_01_0", "1", "x", "y"}, "", "a DVD takes 1, 2, 3, 4 or 7 parameters, not 5: " + dvd_forms},
      {{bdmv, "00800", "--names=x"},
       "",
       "parameter 3 \"--names=x\" is no export of a disc: give --ogg=NAME or --xml=NAME (--names= is for database "
       "mode)"},
      {{video_ts, "VTS_01_0", "1", "film.txt"},
       "",
       "parameter 4 \"film.txt\" is no export of a disc: give --ogg=NAME or --xml=NAME"},
      {{"--user=u", "--pass=p", "--match=" + t + "/loop/BDMV"},
       "",
       "the disc has no playlist that the listing shows (more than 2 chapters and a minute) and can be read, so "
       "there is nothing to match"},
      // The fixed failure lines, with their causes.
      {{t + "/missing"}, kNoStructureLine, "\"" + t + "/missing\" does not exist"},
      {{samples + "/BLURAY"},
       kNoStructureLine,
       "\"" + samples + "/BLURAY\" is the disc's own folder, not a drive root: give its BDMV folder, \"" + samples +
           "/BLURAY/BDMV\""},
      {{samples + "/DVD/"},
       kNoStructureLine,
       "\"" + samples + "/DVD\" is the disc's own folder, not a drive root: give its VIDEO_TS folder, \"" + samples +
           "/DVD/VIDEO_TS\""},
      {{samples},
       kNoStructureLine,
       "\"" + samples + "\" is neither a drive root nor a BDMV, PLAYLIST or VIDEO_TS folder"},
      {{t + "/film/video_ts"},
       kNoStructureLine,
       "\"" + t + "/film/video_ts\" is not read: the folder name must be VIDEO_TS in capitals"},
      {{t + "/BDMV"}, kNoStructureLine, "\"" + t + "/BDMV\" holds no PLAYLIST/*.mpls"},
      {{bdmv + "/PLAYLIST/00800.mpls"},
       kNoStructureLine,
       "\"" + bdmv +
           "/PLAYLIST/00800.mpls\" is a Blu-ray playlist file: give the PLAYLIST folder that holds it, and its number "
           "as parameter 2"},
      {{video_ts + "/VTS_01_0.IFO"},
       kNoStructureLine,
       "\"" + video_ts +
           "/VTS_01_0.IFO\" is a DVD title set file: give the VIDEO_TS folder that holds it, and its name (VTS_01_0) "
           "as parameter 2"},
      {{t + "/plain.iso"},
       kNoStructureLine,
       "\"" + t +
           "/plain.iso\" is an ISO 9660 image without UDF, which the program does not read: mount it and give the "
           "mount point"},
      {{t + "/cut.iso"},
       kNoStructureLine,
       "\"" + t + "/cut.iso\" holds a UDF volume that cannot be read: damaged or cut short (81920 bytes)"},
      {{t + "/notes.iso"},
       kNoStructureLine,
       "\"" + t + "/notes.iso\" is too short for a disc image (14 bytes): no UDF volume in it"},
      {{bdmv, "800"},
       "The MPLS parameter is invalid.\r\n",
       "no file \"" + bdmv +
           "/PLAYLIST/800.mpls\": playlist names have five digits (00800); there: 00001, 00002, 00003, 00800"},
      {{bdmv, "00900", "--ogg=x"},
       "The MPLS parameter is invalid.\r\n",
       "no file \"" + bdmv + "/PLAYLIST/00900.mpls\"; there: 00001, 00002, 00003, 00800"},
      {{video_ts, "VTS_1", "1", "--ogg=x"},
       "The ifo file could not be found.\r\nPlease check the 2. parameter.\r\n",
       "no file \"" + video_ts + "/VTS_1.IFO\"; there: VTS_01_0, VTS_02_0"},
      {{video_ts, "VTS_01_0", "abc", "--ogg=x"},
       "The title must be an integer and greater than 0.\r\nPlease check the 3. parameter.\r\n",
       "parameter 3 \"abc\" is no title number: give a whole number from 1 up (the title set's listing shows them)"},
  };
  // Each case runs on its own, with nothing carried over between runs.
  for (const Case& c : cases) {
    RunOptions options;
    // The parent of samples is the working folder, so the relative "samples/BLURAY/BDMV" names a
    // real folder and the cause can suggest the absolute form.
    options.cwd = samples + "/..";
    // The expected cause goes to RunCliWithCause through the options; this loop itself compares
    // only standard output.
    options.cause = c.cause;
    const auto result = RunCliWithCause(c.args, options);
    // The last argument, or "(none)", tells which case failed.
    EXPECT_EQ(result.out, c.out) << (c.args.empty() ? "(none)" : c.args.back());
  }
}

// The exit status: 0 on every path unless TESSELLA_EXIT_STATUS=1 asks for 1 after a
// failure (a failure line, a cause, an option error).
TEST(Causes, ExitStatusOnRequest) {
  // The argument lists hold this path, so it is made absolute and canonical first.
  const std::string bdmv = fs::canonical(SourcePath("samples/BLURAY/BDMV")).string();
  // Failures: no arguments, a playlist name of three digits, bdmv + "/.." (the disc's own folder),
  // an unknown option, and an export into a folder that does not exist. Successes: the listing, a
  // playlist number, and the help.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{bdmv}, 0},        {{bdmv, "00800"}, 0}, {{"-h"}, 0},    {{}, 1},
      {{bdmv, "800"}, 1}, {{bdmv + "/.."}, 1},  {{"--foo"}, 1}, {{bdmv, "00800", "--ogg=" + bdmv + "/missing/x"}, 1},
  };
  for (const Case& c : cases) {
    RunOptions asked;
    // Both runs set LC_ALL, so the two runs of a case differ only in TESSELLA_EXIT_STATUS.
    asked.env = {{"TESSELLA_EXIT_STATUS", "1"}, {"LC_ALL", "C.UTF-8"}};
    // Only the asked-for run must return the case's status; the argument count tells which case
    // failed.
    EXPECT_EQ(test_support::RunProgram(c.args, asked).exit_code, c.status) << c.args.size();
    RunOptions plain;
    plain.env = {{"LC_ALL", "C.UTF-8"}};
    // Without the variable every case exits 0, failures included.
    EXPECT_EQ(test_support::RunProgram(c.args, plain).exit_code, 0);
  }
}

}  // namespace
