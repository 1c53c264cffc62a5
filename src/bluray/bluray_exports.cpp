#include "bluray/bluray_exports.h"

#include "bluray/playlist_reader.h"
#include "chapters/disc_chapter_export.h"

namespace bluray {

void ExportBlurayOgg(const io::DiscFiles& files, const std::string& playlist_path, const std::string& output_name) {
  chapters::ExportDiscChapters(
      chapters::ChapterFileFormat::kOgg, [&] { return ReadPlaylistChapters(files, playlist_path); }, output_name);
}

void ExportBlurayXml(const io::DiscFiles& files, const std::string& playlist_path, const std::string& output_name) {
  chapters::ExportDiscChapters(
      chapters::ChapterFileFormat::kXml, [&] { return ReadPlaylistChapters(files, playlist_path); }, output_name);
}

}  // namespace bluray
