/*
 * Binds the DVD chapter reader to the database-named export, once for OGG and once for XML. Each
 * reader loads the IFO file and extracts the chain numbered by `title`, and the export is labelled
 * "DVD".
 */
#include "dvd/dvd_named_exports.h"

#include "db/named_disc_export.h"
#include "dvd/chapter_extraction.h"

namespace dvd {

void ExportDvdOggNamed(const io::DiscFiles& files, std::int32_t title, const std::string& ifo_path,
                       const std::string& output_name, const std::string& user, const std::string& password,
                       const std::string& movie_id) {
  // The title goes straight in as the chain number, without ExtractDvdTitleChapters' title-count
  // check.
  db::ExportNamedDiscChapters(
      chapters::ChapterFileFormat::kOgg, [&] { return ExtractDvdChapters(files.Load(ifo_path), title); }, output_name,
      user, password, movie_id, "DVD");
}

void ExportDvdXmlNamed(const io::DiscFiles& files, std::int32_t title, const std::string& ifo_path,
                       const std::string& output_name, const std::string& user, const std::string& password,
                       const std::string& movie_id) {
  // Same as the OGG export apart from the format.
  db::ExportNamedDiscChapters(
      chapters::ChapterFileFormat::kXml, [&] { return ExtractDvdChapters(files.Load(ifo_path), title); }, output_name,
      user, password, movie_id, "DVD");
}

}  // namespace dvd
