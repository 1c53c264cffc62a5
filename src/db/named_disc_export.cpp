#include "db/named_disc_export.h"

#include <vector>

#include "chapters/chapter_document.h"
#include "chapters/ogg_chapters.h"
#include "common/console.h"
#include "common/text.h"
#include "db/activity_log.h"
#include "db/chapter_names.h"
#include "db/login.h"
#include "db/movie_id.h"

namespace db {

namespace {

// The movie number must be valid before anything touches the database; then the user
// logs in.
bool BeginNamedExport(const std::string& user_name, const std::string& password, const std::string& movie_id) {
  return CheckMovieId(movie_id) && OpenAndLogIn(user_name, password);
}

}  // namespace

void ExportNamedDiscChapters(chapters::ChapterFileFormat format,
                             const std::function<chapters::ChapterTimeList()>& read_list,
                             const std::string& output_name, const std::string& user, const std::string& password,
                             const std::string& movie_id, std::string_view disc) {
  common::RunPrintingFailure([&] {
    if (!BeginNamedExport(user, password, movie_id)) return;
    const std::string file_name =
        common::Utf8ToSystem(chapters::ChapterFileName(format, output_name, " mid=" + movie_id));
    const bool ogg = format == chapters::ChapterFileFormat::kOgg;
    if (ogg) {
      const std::vector<std::string> names = GetChapterNames(movie_id);
      chapters::WriteOggChapterFile(file_name, chapters::OggChaptersFromList(read_list(), names));
    } else {
      // The list first, then the movie's names and its language; chapter k carries name k
      // when there is one.
      const chapters::ChapterTimeList list = read_list();
      const std::vector<std::string> names = GetChapterNames(movie_id);
      const std::string language = GetMovieLanguage(movie_id);
      chapters::WriteChapterXmlFile(chapters::BuildChapterXmlWithNames(list, names, language), file_name);
    }
    // Only a written file is logged.
    LogMovieExport(movie_id, std::string(disc) + (ogg ? ">ogg" : ">xml"));
  });
}

}  // namespace db
