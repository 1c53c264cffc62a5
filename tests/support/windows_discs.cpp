/*
 * Builds, once per Wine prefix, the disc folders the Windows tests read, and reports them with the
 * sample playlists and DVD titles. SharedWindowsDiscs runs Prepare once per process. Prepare holds
 * an exclusive file lock in the prefix folder, so concurrent test processes take turns. Under that
 * lock it rebuilds the tree when the "ready" marker is missing and maps the drives when the
 * "mapped" marker is missing. After the lock is released it lists the playlists and asks the Linux
 * program for the titles. Any exception ends up in the error field.
 */
#include "support/windows_discs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

#include "fixtures/udf_builder.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Holds an exclusive lock on a file while it lives.
class FileLock {
 public:
  // O_CREAT makes the lock file on first use; flock blocks until no other descriptor holds LOCK_EX
  // on it, and closing fd_ in the destructor releases it.
  explicit FileLock(const fs::path& file) : fd_(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + file.string());
  }
  ~FileLock() { close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

void Copy(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  // Handles both a single file and a whole folder; the parent is created first so deep targets
  // like "Größe/BDMV" work.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Files below `folder` whose names match `pattern` without regard to case, sorted by path.
std::vector<fs::path> FilesMatching(const fs::path& folder, const std::string& pattern) {
  // regex_match needs the whole file name to match, and icase lets "vts_98_0.ifo" match an
  // upper-case pattern.
  const std::regex name(pattern, std::regex::icase);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), name)) {
      files.push_back(entry.path());
    }
  }
  // Sorting the full paths makes the numbering below stable, whatever order the directory iterator
  // returns.
  std::sort(files.begin(), files.end());
  return files;
}

// `number` with leading zeros to `digits` digits.
std::string Numbered(size_t number, size_t digits) {
  const std::string text = std::to_string(number);
  // Pads but never truncates: Numbered(7, 5) gives "00007", Numbered(123, 2) gives "123".
  return std::string(text.size() < digits ? digits - text.size() : 0, '0') + text;
}

void Genisoimage(const fs::path& folder, const fs::path& image) {
  RunOptions options;
  options.program = "/usr/bin/genisoimage";
  const ProgramResult result = RunProgram({"-quiet", "-udf", "-o", image.string(), folder.string()}, options);
  // The exception becomes WindowsDiscs::error in SharedWindowsDiscs.
  if (result.exit_code != 0) {
    throw std::runtime_error("genisoimage (Debian package genisoimage) failed: " + result.err);
  }
}

void UdfImage250(const fs::path& folder, const fs::path& image) {
  WriteFile(image, fixtures::BuildUdfImage(fixtures::FilesBelow(folder)).bytes);
}

// Writes every folder of the set below `root`.
void MakeDiscs(const fs::path& root, const WindowsDiscs& discs) {
  const fs::path bdmv = SourcePath("samples/BLURAY/BDMV");
  const fs::path video_ts = SourcePath("samples/DVD/VIDEO_TS");
  Copy(bdmv, discs.both / "BDMV");
  Copy(video_ts, discs.both / "VIDEO_TS");
  Copy(bdmv, discs.both / "Film/BDMV");
  Copy(bdmv, discs.both / "Größe/BDMV");
  Copy(video_ts, discs.both / "Größe/VIDEO_TS");
  Copy(video_ts, discs.dvd / "VIDEO_TS");
  // Sorted without regard to case these come between VTS_0x and VTS_99; by bytes, after it.
  const fs::path first_ifo = video_ts / "VTS_01_0.IFO";
  Copy(first_ifo, discs.dvd / "VIDEO_TS/vts_98_0.ifo");
  Copy(first_ifo, discs.dvd / "VIDEO_TS/VTS_99_0.IFO");
  // Folders whose names look like a title set and a playlist: no file, so "not found".
  Copy(first_ifo, discs.both / "Extra/VIDEO_TS/VTS_01_0.IFO");
  // A directory, not a file, under a title-set file name.
  fs::create_directories(discs.both / "Extra/VIDEO_TS/VTS_05_0.IFO");
  Copy(bdmv / "PLAYLIST/00001.mpls", discs.both / "Extra/PLAYLIST/00001.mpls");
  fs::create_directories(discs.both / "Extra/PLAYLIST/99999.mpls");

  fs::create_directories(discs.images / "Größe");
  Genisoimage(discs.both, discs.images / "both.iso");
  Genisoimage(discs.dvd, discs.images / "Größe/dvd.iso");
  UdfImage250(discs.both, discs.images / "both250.iso");
  UdfImage250(discs.dvd, discs.images / "Größe/dvd250.iso");
  std::string notes;
  // 2000 lines of 15 bytes make a 30,000-byte text file that only carries an .iso name.
  for (int line = 0; line < 2000; ++line) notes += "no disc image\r\n";
  WriteFile(discs.images / "notes.iso", notes);

  // The corpus under names the program's parameters can name: every playlist, and up to
  // 99 title sets.
  const fs::path corpus_files = CorpusPath() / "files";
  // Playlists are renumbered 00001, 00002, … in sorted path order, with no limit.
  size_t n = 0;
  for (const fs::path& file : FilesMatching(corpus_files, R"(.*\.mpls)")) {
    Copy(file, discs.corpus / "BDMV/PLAYLIST" / (Numbered(++n, 5) + ".mpls"));
  }
  n = 0;
  for (const fs::path& file : FilesMatching(corpus_files, R"(VTS_.*_0\.IFO)")) {
    // The 100th match stops the loop, so only the first 99 in sorted order become VTS_01 to
    // VTS_99.
    if (++n > 99) break;
    Copy(file, discs.corpus / "VIDEO_TS" / ("VTS_" + Numbered(n, 2) + "_0.IFO"));
  }
  // Written last, so an interrupted build leaves no marker, and the next Prepare removes the
  // partial tree and starts over.
  WriteFile(root / "ready", "");
}

// The titles of the DVD in `video_ts`, as the Linux program lists them.
std::vector<SampleTitle> SampleTitles(const fs::path& video_ts) {
  std::vector<SampleTitle> titles;
  const std::regex title_line(R"(^[0-9]+\.title)");
  for (const fs::path& ifo : FilesMatching(video_ts, R"(VTS_[0-9]+_0\.IFO)")) {
    const std::string title_set = ifo.stem().string();
    RunOptions options;
    options.env.emplace("LC_ALL", "C.UTF-8");
    // The arguments are the folder and the title-set stem, e.g. "VTS_01_0"; C.UTF-8 keeps the
    // listing independent of the test's locale.
    const std::string listing = RunProgram({video_ts.string(), title_set}, options).out;
    int count = 0;
    // Splits on '\n'; a last line without a newline is still checked, and each matching line gets
    // the next number within its title set.
    for (size_t at = 0; at < listing.size();) {
      size_t end = listing.find('\n', at);
      if (end == std::string::npos) end = listing.size();
      if (std::regex_search(listing.substr(at, end - at), title_line)) titles.push_back({title_set, ++count});
      at = end + 1;
    }
  }
  return titles;
}

WindowsDiscs Prepare(const WinePrefix& prefix) {
  WindowsDiscs discs;
  const fs::path root = prefix.folder() / "discs";
  discs.both = root / "both";
  discs.dvd = root / "dvd";
  discs.images = root / "images";
  discs.corpus = root / "corpus";
  {
    const FileLock lock(prefix.folder() / "discs.lock");
    if (!fs::exists(root / "ready")) {
      fs::remove_all(root);
      MakeDiscs(root, discs);
    }
    // Mapped once: other processes may be reading through the drives already.
    if (!fs::exists(root / "mapped")) {
      prefix.MapDrive('d', discs.both);
      prefix.MapDrive('e', discs.dvd);
      prefix.MapDrive('f', discs.images);
      prefix.MapDrive('k', discs.corpus);
      // Removes any earlier link for Q: so it stays unmapped.
      prefix.MapDrive('q', std::nullopt);
      WriteFile(root / "mapped", "");
    }
  }
  uintmax_t largest = 0;
  for (const fs::path& playlist : FilesMatching(discs.both / "BDMV/PLAYLIST", R"(.*\.mpls)")) {
    discs.playlists.push_back(playlist.stem().string());
    // Strictly larger wins, so among equal sizes the first in sorted order stays the main
    // playlist.
    if (fs::file_size(playlist) > largest) {
      largest = fs::file_size(playlist);
      discs.main_playlist = playlist.stem().string();
    }
  }
  // Read from the source samples, not from the copied folders.
  discs.titles = SampleTitles(SourcePath("samples/DVD/VIDEO_TS"));
  if (discs.playlists.empty() || discs.titles.empty()) discs.error = "the sample discs have no playlist or no title";
  return discs;
}

}  // namespace

const WindowsDiscs& SharedWindowsDiscs(const WinePrefix& prefix) {
  // Initialised once, on the first call, with that call's prefix; later calls return the same
  // result whatever prefix they pass.
  static const WindowsDiscs discs = [&prefix] {
    try {
      return Prepare(prefix);
    } catch (const std::exception& error) {
      WindowsDiscs failed;
      failed.error = error.what();
      return failed;
    }
  }();
  return discs;
}

}  // namespace test_support
