/*
 * Two wrappers hand db::ExportNamedDiscChapters the format, a lambda that reads the playlist's
 * chapters when called, and the user, password and movie id unchanged. They differ only in the
 * format, OGG or XML, and both pass the same literal "BD" last.
 */
#include "bluray/bluray_named_exports.h"

#include "bluray/playlist_reader.h"
#include "db/named_disc_export.h"

namespace bluray {

void ExportBlurayOggNamed(const io::DiscFiles& files, const std::string& playlist_path, const std::string& output_name,
                          const std::string& user, const std::string& password, const std::string& movie_id) {
  db::ExportNamedDiscChapters(
      chapters::ChapterFileFormat::kOgg, [&] { return ReadPlaylistChapters(files, playlist_path); }, output_name, user,
      password, movie_id, "BD");
}

void ExportBlurayXmlNamed(const io::DiscFiles& files, const std::string& playlist_path, const std::string& output_name,
                          const std::string& user, const std::string& password, const std::string& movie_id) {
  db::ExportNamedDiscChapters(
      chapters::ChapterFileFormat::kXml, [&] { return ReadPlaylistChapters(files, playlist_path); }, output_name, user,
      password, movie_id, "BD");
}

}  // namespace bluray
