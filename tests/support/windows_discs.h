// The disc folders the Windows tests read, made once per Wine prefix (every test process
// of a run shares them) and mapped to its drives:
//   D: a disc root with both structures, and more discs and odd entries in folders below it
//   E: a DVD root whose title sets sort differently with and without regard to case
//   F: disc images: UDF 1.02 (genisoimage) and UDF 2.50 with a metadata partition
//   K: the corpus's playlists and title sets under numbered names
// Q: is left unmapped. The folders are only read; a test that writes, or needs a disc of its
// own, maps a folder of its own to another letter.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/wine.h"

namespace test_support {

struct SampleTitle {
  std::string title_set;  // "VTS_01_0"
  int title = 1;
};

struct WindowsDiscs {
  std::filesystem::path both;          // D:
  std::filesystem::path dvd;           // E: (its VIDEO_TS below)
  std::filesystem::path images;        // F:
  std::filesystem::path corpus;        // K:
  std::vector<std::string> playlists;  // the sample playlists' numbers ("00800")
  std::vector<SampleTitle> titles;     // every title of the sample DVD
  std::string main_playlist;           // the largest sample playlist
  std::string error;                   // why the folders could not be made; empty when they were
};

// The prefix's disc folders, made by the first test process that asks (the others wait
// for it) and kept with the prefix.
const WindowsDiscs& SharedWindowsDiscs(const WinePrefix& prefix);

}  // namespace test_support
