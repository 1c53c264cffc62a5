// The IFO readers on any bytes: the title-set listing's fields for every title and the
// chapter extraction of the first titles. Only the program's error may leave them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "chapters/chapter_time_list.h"
#include "common/error.h"
#include "dvd/chapter_extraction.h"
#include "dvd/ifo_fields.h"
#include "fuzz_input.h"
#include "io/file_image.h"

namespace {

// Chapter extraction per title costs as much as a listing; the first titles suffice.
constexpr std::int32_t kTitlesExtracted = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const io::FileImage image(std::string(reinterpret_cast<const char*>(data), size));
  std::int32_t titles = 0;
  try {
    titles = dvd::ReadTitleCount(image);
    dvd::ReadProgramChainTable(image);
    for (std::int32_t title = 1; title <= titles; ++title) {
      const std::int64_t chain = dvd::ReadProgramChainPosition(image, title);
      dvd::ReadProgramCount(image, chain);
      dvd::ReadChainPlaybackTime(image, chain);
    }
  } catch (const common::Error&) {
  }
  for (std::int32_t title = 1; title <= std::min(titles, kTitlesExtracted); ++title) {
    try {
      const chapters::ChapterTimeList list = dvd::ExtractDvdChapters(image, title);
      fuzz::Check(!list.empty() && list.front() == "00:00:00.000000000", "the first chapter starts at zero");
    } catch (const common::Error&) {
    }
  }
  return 0;
}
