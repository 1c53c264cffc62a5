// The Blu-ray export without names: one playlist's chapters as OGG chapter text or
// Matroska XML. Errors are printed as one line; nothing is printed on success.
#pragma once

#include <string>

#include "chapters/disc_chapter_export.h"
#include "io/disc_files.h"

namespace bluray {

void ExportBlurayChapters(const io::DiscFiles& files, chapters::ChapterFileFormat format,
                          const std::string& playlist_path, const std::string& output_name);

}  // namespace bluray
