/*
 * Each export wraps its reader's chapter list in a lambda and passes it to
 * db::ExportNamedDiscChapters, along with the login, the movie number and a disc tag. The DVD
 * export first loads the IFO file through `files` and takes one title from it.
 */
#include "app/named_disc_exports.h"

#include "bluray/playlist_reader.h"
#include "db/named_disc_export.h"
#include "dvd/chapter_extraction.h"

namespace app {

void ExportDvdChaptersNamed(const io::DiscFiles& files, chapters::ChapterFileFormat format, const std::string& ifo_path,
                            std::int32_t title, const std::string& output_name, const Credentials& credentials) {
  db::ExportNamedDiscChapters(
      format, [&] { return dvd::ExtractDvdChapters(files.Load(ifo_path), title); }, output_name, credentials.user,
      credentials.password, credentials.movie_id, "DVD");
}

void ExportBlurayChaptersNamed(const io::DiscFiles& files, chapters::ChapterFileFormat format,
                               const std::string& playlist_path, const std::string& output_name,
                               const Credentials& credentials) {
  // The Blu-ray tag is "BD", and this playlist reader reads `files` itself rather than taking
  // bytes that were already loaded.
  db::ExportNamedDiscChapters(
      format, [&] { return bluray::ReadPlaylistChapters(files, playlist_path); }, output_name, credentials.user,
      credentials.password, credentials.movie_id, "BD");
}

}  // namespace app
