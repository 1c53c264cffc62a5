#include "exports/chapter_exports.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <vector>

#include "chapters/chapter_document.h"
#include "chapters/ogg_chapters.h"
#include "common/console.h"
#include "common/error.h"
#include "common/text.h"
#include "db/chapter_names.h"
#include "db/edition_match.h"
#include "db/login.h"
#include "db/movie_rows.h"
#include "exports/movie_chapters.h"

namespace exports {

namespace {

// The end of every export: the content is complete before the file (named in UTF-8) is
// touched, and a database export's log row follows only a written file.
void WriteExport(const std::string& file_name, std::string_view content) {
  WriteOutputFile(common::Utf8ToSystem(file_name), content);
}

// Logs the export of a written file. When the log row cannot be written, or whether it was
// cannot be told, the file stays, and the cause says so.
void LogWrittenExport(db::DatabaseContext& database, const std::string& file_name, const std::string& movie_id,
                      std::string_view form) {
  try {
    db::LogMovieExport(database, movie_id, form);
  } catch (const common::Error& error) {
    throw common::Error(error.what(), (error.cause().empty() ? std::string() : error.cause() + "; ") + "the file " +
                                          file_name + " is written and kept, but its export may not be logged");
  }
}

void WriteLoggedExport(db::DatabaseContext& database, const std::string& file_name, std::string_view content,
                       const std::string& movie_id, std::string_view form) {
  WriteExport(file_name, content);
  LogWrittenExport(database, file_name, movie_id, form);
}

std::string MovieTag(const std::string& movie_id) { return " mid=" + movie_id; }

// True when the movie has a row; otherwise prints the failure line and its cause. An
// export of a number that names no movie writes no file and no log row.
bool CheckMovieFound(db::DatabaseContext& database, const std::string& movie_id) {
  if (db::MovieExists(database, movie_id)) return true;
  common::WriteFailureLine("The movie is not in the chapter database.");
  common::WriteCause(MovieNotFoundCause(movie_id));
  return false;
}

// Names the chapters of a disc's list that get no name, or the names that no chapter
// takes: chapter k takes name k, and the short-chapter notice's place takes none.
void NoticeNamesFit(const chapters::ChapterTimeList& list, const std::vector<std::string>& names,
                    const std::string& movie_id) {
  std::size_t chapters = 0;
  std::size_t unnamed = 0;
  std::size_t used = 0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (chapters::IsNotice(list[k])) continue;
    ++chapters;
    if (k < names.size()) {
      ++used;
    } else {
      ++unnamed;
    }
  }
  if (unnamed == 0 && used == names.size()) return;
  const auto counted = [](std::size_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
  };
  std::string notice = "movie " + movie_id + " has " + counted(names.size(), "chapter name", "chapter names") +
                       " for the disc's " + counted(chapters, "chapter", "chapters") + ": ";
  if (unnamed > 0) notice += counted(unnamed, "chapter is", "chapters are") + " left without a name";
  if (unnamed > 0 && used < names.size()) notice += ", and ";
  if (used < names.size()) notice += counted(names.size() - used, "name is", "names are") + " left unused";
  common::WriteNotice(notice);
}

// Says on standard error when the disc's chapter starts disagree with every edition of the
// movie whose names were taken, and which stored movie agrees with them instead. A movie
// that stores no start times has nothing to compare. Asked after the export is logged,
// so that nothing here can cost the export its log row; a failure here is only named.
void NoticeDiscFit(db::DatabaseContext& database, const chapters::ChapterTimeList& list, const std::string& movie_id) {
  try {
    const std::vector<double> starts = db::ChapterStarts(list);
    const std::vector<db::EditionMatch> editions = db::RankMovieEditions(database, movie_id, starts);
    const bool any_time = std::any_of(editions.begin(), editions.end(), [](const db::EditionMatch& match) {
      return std::any_of(match.edition.starts.begin(), match.edition.starts.end(),
                         [](const std::optional<double>& start) { return start.has_value(); });
    });
    if (!any_time || editions.front().agreement.Agrees()) return;
    const chapters::ChapterAgreement& closest = editions.front().agreement;
    std::string notice = "the disc's chapter starts disagree with movie " + movie_id + "'s (at best " +
                         std::to_string(closest.agreeing) + "/" + std::to_string(closest.compared) + " chapters)";
    const db::MatchResult best = db::MatchEditions(database, starts, 1);
    if (!best.matches.empty()) {
      notice += "; the best match is " + db::DescribeMatch(best.matches.front());
    } else {
      notice += "; no stored movie agrees with the disc";
    }
    common::WriteNotice(notice);
  } catch (const std::exception& error) {
    common::WriteNotice("the disc's chapter starts were not compared with movie " + movie_id + "'s: " + error.what());
  }
}

}  // namespace

std::string MovieNotFoundCause(const std::string& movie_id) {
  return "no movie numbered " + common::AsOneLine(movie_id) +
         " in the chapter database (it has no row in filme); --title=TEXT finds a movie's number";
}

void ExportDiscChapters(chapters::ChapterUidSequence& uids, ChapterFileFormat format,
                        const std::function<chapters::ChapterTimeList()>& read_list, const std::string& output_name) {
  common::RunPrintingFailure([&] {
    // The whole list is read before the file is touched, so a disc that cannot be read
    // leaves an earlier file of that name as it was.
    const chapters::ChapterTimeList list = read_list();
    const std::string content = format == ChapterFileFormat::kOgg
                                    ? chapters::FormatOggChapters(chapters::OggChaptersFromList(list))
                                    : chapters::SerialiseChapterXml(chapters::BuildChapterXml(list, uids));
    WriteExport(ChapterFileName(format, output_name), content);
  });
}

void ExportDiscChaptersNamed(db::DatabaseContext& database, chapters::ChapterUidSequence& uids,
                             ChapterFileFormat format, const std::function<chapters::ChapterTimeList()>& read_list,
                             const std::string& output_name, const Credentials& credentials, std::string_view disc) {
  common::RunPrintingFailure([&] {
    const std::string& movie_id = credentials.movie_id;
    if (!db::OpenAndLogIn(database, credentials.user, credentials.password, common::WriteFailureLine)) return;
    if (!CheckMovieFound(database, movie_id)) return;
    std::vector<std::string> names;
    chapters::ChapterTimeList list;
    std::string content;
    if (format == ChapterFileFormat::kOgg) {
      names = db::GetChapterNames(database, movie_id);
      list = read_list();
      content = chapters::FormatOggChapters(chapters::OggChaptersFromList(list, names));
    } else {
      // The list first, then the movie's names and its language; chapter k carries name k
      // when there is one.
      list = read_list();
      names = db::GetChapterNames(database, movie_id);
      const std::string language = db::GetMovieLanguage(database, movie_id);
      content = chapters::SerialiseChapterXml(chapters::BuildChapterXmlWithNames(list, names, language, uids));
    }
    const std::string file_name = ChapterFileName(format, output_name, MovieTag(movie_id));
    WriteExport(file_name, content);
    // Said of the file written, before its log row.
    NoticeNamesFit(list, names, movie_id);
    LogWrittenExport(database, file_name, movie_id,
                     std::string(disc) + (format == ChapterFileFormat::kOgg ? ">ogg" : ">xml"));
    NoticeDiscFit(database, list, movie_id);
  });
}

void ExportMovieOgg(db::DatabaseContext& database, const std::string& movie_id, const std::string& output_name) {
  common::RunPrintingFailure([&] {
    if (!CheckMovieFound(database, movie_id)) return;
    const std::string content = chapters::FormatOggChapters(MovieOggChapters(database, movie_id));
    WriteLoggedExport(database, ChapterFileName(ChapterFileFormat::kOgg, output_name, MovieTag(movie_id)), content,
                      movie_id, "ogg");
  });
}

void ExportMovieXml(db::DatabaseContext& database, chapters::ChapterUidSequence& uids, const std::string& movie_id,
                    const std::string& output_name) {
  common::RunPrintingFailure([&] {
    if (!CheckMovieFound(database, movie_id)) return;
    const std::string content = chapters::SerialiseChapterXml(MovieChapterDocument(database, uids, movie_id));
    WriteLoggedExport(database, ChapterFileName(ChapterFileFormat::kXml, output_name, MovieTag(movie_id)), content,
                      movie_id, "xml");
  });
}

void ExportMovieNames(db::DatabaseContext& database, const std::string& movie_id, const std::string& output_name) {
  common::RunPrintingFailure([&] {
    if (!CheckMovieFound(database, movie_id)) return;
    const std::string content = MovieNamesText(database, movie_id);
    WriteLoggedExport(database, OutputFileName(output_name, ".txt", "chapter names" + MovieTag(movie_id) + ".txt"),
                      content, movie_id, "names");
  });
}

}  // namespace exports
