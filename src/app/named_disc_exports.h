// The disc exports with chapter names and language from the chapter database
// (db::ExportNamedDiscChapters), each handing it its reader's chapter list. They live
// here so that the disc readers know nothing of the database.
#pragma once

#include <cstdint>
#include <string>

#include "chapters/disc_chapter_export.h"
#include "io/disc_files.h"

namespace app {

// The login a named export runs under and the movie whose names it takes: the values of
// "--user=" and "--pass=" in UTF-8, and "--mid=" as typed.
struct Credentials {
  std::string user;
  std::string password;
  std::string movie_id;
};

// One DVD title's chapters; logged as "fid=<movie>:down>CLI:DVD>ogg" or "...>xml".
void ExportDvdChaptersNamed(const io::DiscFiles& files, chapters::ChapterFileFormat format, const std::string& ifo_path,
                            std::int32_t title, const std::string& output_name, const Credentials& credentials);

// One playlist's chapters; logged as "fid=<movie>:down>CLI:BD>ogg" or "...>xml".
void ExportBlurayChaptersNamed(const io::DiscFiles& files, chapters::ChapterFileFormat format,
                               const std::string& playlist_path, const std::string& output_name,
                               const Credentials& credentials);

}  // namespace app
