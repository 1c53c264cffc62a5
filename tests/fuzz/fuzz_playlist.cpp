// The playlist reader on any bytes: the summary the listing prints and the chapter list
// of the exports, with the listing's own reading of the summary. Only the program's
// error may leave it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bluray/playlist_reader.h"
#include "chapters/chapter_time_list.h"
#include "chapters/timecode.h"
#include "common/error.h"
#include "common/integer.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const io::FileImage image(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const std::string summary = bluray::PlaylistSummary(image, "/disc/BDMV/PLAYLIST/00800.mpls");
    if (!summary.empty()) {
      // "HH:MM:SS.mmm count 00800", as the listing splits it.
      const std::size_t first = summary.find(' ');
      const std::size_t second = summary.find(' ', first + 1);
      fuzz::Check(first != std::string::npos && second != std::string::npos, "summary has three parts", summary);
      fuzz::Check(summary.substr(second + 1) == "00800", "summary ends in the number", summary);
      fuzz::Check(common::ToIntegerOrThrow(summary.substr(first + 1, second - first - 1)) >= 1, "at least one chapter",
                  summary);
      fuzz::Check(chapters::TimecodeToSeconds(summary.substr(0, first)) >= 0.0, "no time before zero", summary);
    }
  } catch (const common::Error&) {
  }
  try {
    for (const std::string& entry : bluray::PlaylistChapters(image)) {
      if (chapters::IsNotice(entry)) continue;
      fuzz::Check(entry.size() >= 18 && entry[entry.size() - 10] == '.', "a nanosecond timecode", entry);
      fuzz::Check(entry.front() != '-', "no time before zero", entry);
    }
  } catch (const common::Error&) {
  }
  return 0;
}
