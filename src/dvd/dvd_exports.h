// The DVD export without names: one title's chapters as OGG chapter text or Matroska
// XML. Errors are printed as one line; nothing is printed on success.
#pragma once

#include <cstdint>
#include <string>

#include "chapters/disc_chapter_export.h"
#include "io/disc_files.h"

namespace dvd {

void ExportDvdChapters(const io::DiscFiles& files, chapters::ChapterFileFormat format, const std::string& ifo_path,
                       std::int32_t title, const std::string& output_name);

}  // namespace dvd
