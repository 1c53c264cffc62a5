#include "app/named_disc_exports.h"

#include "bluray/playlist_reader.h"
#include "db/named_disc_export.h"
#include "dvd/chapter_extraction.h"

namespace app {

void ExportDvdChaptersNamed(chapters::ChapterFileFormat format, const std::string& ifo_path, std::int32_t title,
                            const std::string& output_name, const Credentials& credentials) {
  db::ExportNamedDiscChapters(
      format, [&] { return dvd::ExtractDvdChapters(ifo_path, title); }, output_name, credentials.user,
      credentials.password, credentials.movie_id, "DVD");
}

void ExportBlurayChaptersNamed(chapters::ChapterFileFormat format, const std::string& playlist_path,
                               const std::string& output_name, const Credentials& credentials) {
  db::ExportNamedDiscChapters(
      format, [&] { return bluray::ReadPlaylistChapters(playlist_path); }, output_name, credentials.user,
      credentials.password, credentials.movie_id, "BD");
}

}  // namespace app
