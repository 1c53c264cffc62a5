/*
 * Hands ExportDiscChapters a lambda that reads the playlist's chapters only when called, so read
 * failures arise inside that export.
 */
#include "bluray/bluray_exports.h"

#include "bluray/playlist_reader.h"

namespace bluray {

void ExportBlurayChapters(const io::DiscFiles& files, chapters::ChapterFileFormat format,
                          const std::string& playlist_path, const std::string& output_name) {
  chapters::ExportDiscChapters(
      format, [&] { return ReadPlaylistChapters(files, playlist_path); }, output_name);
}

}  // namespace bluray
