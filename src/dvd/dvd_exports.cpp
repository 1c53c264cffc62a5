/*
 * Exports one DVD title's chapters without names through the shared disc export.
 */
#include "dvd/dvd_exports.h"

#include "dvd/chapter_extraction.h"

namespace dvd {

void ExportDvdChapters(const io::DiscFiles& files, chapters::ChapterFileFormat format, const std::string& ifo_path,
                       std::int32_t title, const std::string& output_name) {
  // The reader extracts the chain numbered by `title` directly, skipping ExtractDvdTitleChapters'
  // title-count check.
  chapters::ExportDiscChapters(
      format, [&] { return ExtractDvdChapters(files.Load(ifo_path), title); }, output_name);
}

}  // namespace dvd
