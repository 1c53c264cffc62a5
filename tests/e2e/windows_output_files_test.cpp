// Output file names through the .exe under Wine: drive paths, non-ASCII letters (the file
// system gets them in the ANSI code page, so Linux sees the same letters in UTF-8),
// blanks, the extension appended to a name that has one, an existing file replaced as a
// whole; a missing folder and a read-only file refused with nothing written or changed;
// the default names in the program's folder, not the current one; no temporary file left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/windows_bench.h"

namespace {

namespace fs = std::filesystem;

using test_support::Comparison;
using test_support::ReadFile;
using test_support::SameBytes;
using test_support::WindowsBench;
using test_support::WindowsRun;
using test_support::WriteFile;

// Temporary files the exports left in the folders.
std::vector<fs::path> Leftovers(const std::vector<fs::path>& folders) {
  std::vector<fs::path> found;
  for (const fs::path& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path());
    }
  }
  return found;
}

TEST(WindowsOutputFiles, NamesAsGivenAndExistingFilesReplacedWhole) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const auto& d = bench.discs();
  const fs::path out = bench.scratch() / "out";
  fs::create_directories(out);
  // Maps the Windows drive O: to the folder out, so "O:\film" in a Windows argument is expected as
  // out/film.txt.
  bench.prefix().MapDrive('o', out);
  // Fifty lines of 67 bytes each (65 letters plus CR LF) make 3350 bytes, longer than the export,
  // so a replace that kept the old file's tail would not match the Linux output.
  std::string older;
  for (int line = 0; line < 50; ++line)
    older += "an older and much longer file that the export replaces as a whole\r\n";
  WriteFile(out / "ersetzt.txt", older);

  const std::string main = d.main_playlist;
  const std::string bdmv = (d.both / "BDMV").string();
  const auto& [vts, title] = d.titles.front();
  const std::string t = std::to_string(title);
  // Each case gives a name, the Windows arguments, the Linux arguments and pairs of the
  // Windows-side file and the Linux-side file to compare. D: stands for the folder d.both and E:
  // for d.dvd, as the Linux arguments beside them show. In "the extension appended" the name
  // doppelt.txt keeps its own ending and gets ".txt" added, giving doppelt.txt.txt on both sides.
  bench.Compare({
      {"a drive path", {"D:", main, "--ogg=O:\\film"}, {bdmv, main, "--ogg=film"}, {{out / "film.txt", "film.txt"}}},
      {"a non-ASCII name on a drive",
       {"D:\\Größe\\BDMV", main, "--xml=O:\\Kapitelübersicht"},
       {(d.both / "Größe/BDMV").string(), main, "--xml=Kapitelübersicht"},
       {{out / "Kapitelübersicht.xml", "Kapitelübersicht.xml"}}},
      {"a non-ASCII name in the current folder",
       {"D:\\Größe\\VIDEO_TS", vts, t, "--ogg=Größe"},
       {(d.both / "Größe/VIDEO_TS").string(), vts, t, "--ogg=Größe"},
       {{"Größe.txt", "Größe.txt"}}},
      {"a blank in the name",
       {"E:", vts, t, "--xml=Mein Film"},
       {(d.dvd / "VIDEO_TS").string(), vts, t, "--xml=Mein Film"},
       {{"Mein Film.xml", "Mein Film.xml"}}},
      {"the extension appended",
       {"D:", main, "--ogg=doppelt.txt"},
       {bdmv, main, "--ogg=doppelt.txt"},
       {{"doppelt.txt.txt", "doppelt.txt.txt"}}},
      {"an existing file replaced",
       {"D:", main, "--ogg=O:\\ersetzt"},
       {bdmv, main, "--ogg=ersetzt"},
       {{out / "ersetzt.txt", "ersetzt.txt"}}},
  });
  // Checked once after all the cases, in both the program's folder and out, so a temporary file
  // from any of the runs shows up here with its path.
  EXPECT_EQ(Leftovers({bench.windows_folder(), out}), std::vector<fs::path>{});
}

TEST(WindowsOutputFiles, RefusedTargetsLeaveEverythingAsItWas) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const fs::path out = bench.scratch() / "out";
  fs::create_directories(out);
  // The drive P: points at out, so both refused targets below are inside the folder that this test
  // inspects.
  bench.prefix().MapDrive('p', out);
  // A read-only file is not replaced, though its folder is writable.
  WriteFile(out / "readonly.txt", "kept as it is\r\n");
  // Only read bits stay set (0444), while out itself stays writable, so the refusal must come from
  // the file and not from its folder.
  fs::permissions(out / "readonly.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string main = bench.discs().main_playlist;

  WindowsRun missing;
  missing.cause_start = "cannot write \"P:\\fehlt\\film.txt\": ";
  EXPECT_TRUE(SameBytes("Unable to create file \"P:\\fehlt\\film.txt\"\r\n",
                        bench.RunWindows({"D:", main, "--ogg=P:\\fehlt\\film"}, missing)));
  // The refused export to a missing folder must not create that folder.
  EXPECT_FALSE(fs::exists(out / "fehlt"));
  WindowsRun read_only;
  read_only.cause_start = "cannot write \"P:\\readonly.txt\": ";
  EXPECT_TRUE(SameBytes("Unable to create file \"P:\\readonly.txt\"\r\n",
                        bench.RunWindows({"D:", main, "--ogg=P:\\readonly"}, read_only)));
  // The read-only file keeps its bytes exactly, CR LF included.
  EXPECT_TRUE(SameBytes("kept as it is\r\n", ReadFile(out / "readonly.txt")));
  // Neither refusal may leave a temporary file in the program's folder or in out.
  EXPECT_EQ(Leftovers({bench.windows_folder(), out}), std::vector<fs::path>{});
}

TEST(WindowsOutputFiles, DefaultNamesInTheProgramsFolder) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const auto& d = bench.discs();
  // A folder name with a non-ASCII letter, so the program has to locate its own folder through
  // that name.
  const fs::path folder = bench.scratch() / "Prögramm";
  WindowsRun run;
  run.program = WindowsBench::CopyProgram(folder);
  run.cwd = bench.scratch() / "empty";
  fs::create_directories(run.cwd);
  // A file already holding the default OGG name, so this case also checks that the default-named
  // export replaces it.
  WriteFile(folder / "chapter file OGG.txt", "an earlier file\r\n");
  const auto& [vts, title] = d.titles.front();
  const std::string t = std::to_string(title);
  // An empty option value picks the default name on Windows. The Linux side names its file
  // "default" explicitly, and only the contents of the two files are compared.
  bench.Compare({{"default OGG name",
                  {"D:", d.main_playlist, "--ogg="},
                  {(d.both / "BDMV").string(), d.main_playlist, "--ogg=default"},
                  {{folder / "chapter file OGG.txt", "default.txt"}}},
                 {"default XML name",
                  {"E:", vts, t, "--xml="},
                  {(d.dvd / "VIDEO_TS").string(), vts, t, "--xml=default"},
                  {{folder / "chapter file matroska.xml", "default.xml"}}}},
                run);
  EXPECT_TRUE(fs::is_empty(run.cwd)) << "files written to the current folder";
}

}  // namespace
