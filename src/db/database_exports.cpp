#include "db/database_exports.h"

#include <cstdint>
#include <vector>

#include "chapters/chapter_document.h"
#include "chapters/chapter_uid.h"
#include "chapters/disc_chapter_export.h"
#include "chapters/ogg_chapters.h"
#include "chapters/output_file.h"
#include "chapters/timecode.h"
#include "common/console.h"
#include "common/text.h"
#include "db/activity_log.h"
#include "db/chapter_names.h"
#include "db/chapter_rows.h"
#include "db/database_context.h"

namespace db {

namespace {

using common::Utf8ToSystem;

// The Matroska document of every edition: an EditionEntry whenever a row's version
// exceeds the editions begun so far, hidden chapters kept but without a display.
chapters::ChapterDocument BuildMovieDocument(const std::string& movie_id) {
  chapters::ChapterDocument document;
  const std::string language = GetMovieLanguage(movie_id);

  EditionCounter editions;
  chapters::XmlElement* edition = nullptr;
  for (const Query::Record row : QueryChapterRows("*", movie_id)) {
    const bool ordered = row.FieldInteger("ordered") == 1;
    // Rows numbered below 1 before any edition form an edition of their own rather than
    // having none to belong to.
    const bool begins_edition = editions.Begins(row.FieldInteger("version"));
    if (begins_edition || edition == nullptr) {
      edition = &chapters::AddEdition(document);
      if (ordered) edition->AddText("EditionFlagOrdered", "1");
    }
    chapters::XmlElement& atom = edition->AddChild("ChapterAtom");
    atom.AddText("ChapterUID", chapters::NewChapterUID());
    atom.AddText("ChapterTimeStart", row.FieldText("stime"));
    if (ordered) atom.AddText("ChapterTimeEnd", row.FieldText("etime"));
    atom.AddText("ChapterFlagHidden", row.FieldText("hidden"));
    atom.AddText("ChapterFlagEnabled", "1");
    if (row.FieldInteger("hidden") == 0) {
      chapters::XmlElement& display = atom.AddChild("ChapterDisplay");
      // Names arrive in UTF-8 and go into the document as stored.
      display.AddText("ChapterString", row.FieldText("kapname"));
      display.AddText("ChapterLanguage", language);
    }
  }
  return document;
}

// The OGG chapters of the rows before edition 2: visible ones numbered without gaps.
std::vector<chapters::OggChapter> MovieOggChapters(const std::string& movie_id) {
  std::vector<chapters::OggChapter> result;
  // A chapter's number counts the rows before it less those hidden with 1.
  int number = 0;
  for (const Query::Record row : QueryChapterRows("kapname,stime,version,hidden", movie_id)) {
    if (row.FieldInteger("version") == 2) break;
    const std::int32_t hidden = row.FieldInteger("hidden");
    if (hidden == 0) {
      result.push_back({number, chapters::MillisecondTimecode(row.FieldText("stime")), row.FieldText("kapname")});
    }
    if (hidden != 1) ++number;
  }
  return result;
}

// The lines of the names list: names of visible chapters, with "edition: n" headings
// only when the rows begin more than one edition.
std::string MovieNamesText(const std::string& movie_id) {
  std::vector<std::string> lines;
  EditionCounter editions;
  for (const Query::Record row : QueryChapterRows("kapname,version,hidden", movie_id)) {
    if (editions.Begins(row.FieldInteger("version"))) {
      if (editions.count() > 1) lines.emplace_back();
      lines.push_back("edition: " + std::to_string(editions.count()));
    }
    if (row.FieldInteger("hidden") == 0) lines.push_back(common::AsOneLine(row.FieldText("kapname")));
  }
  if (editions.count() == 1) lines.erase(lines.begin());
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

void ExportMovieOgg(const std::string& movie_id, const std::string& output_name) {
  common::RunPrintingFailure([&] {
    const std::vector<chapters::OggChapter> lines = MovieOggChapters(movie_id);
    const std::string file_name =
        chapters::ChapterFileName(chapters::ChapterFileFormat::kOgg, output_name, " mid=" + movie_id);
    chapters::WriteOggChapterFile(Utf8ToSystem(file_name), lines);
    LogMovieExport(movie_id, "ogg");
  });
}

void ExportMovieXml(const std::string& movie_id, const std::string& output_name) {
  common::RunPrintingFailure([&] {
    const chapters::ChapterDocument document = BuildMovieDocument(movie_id);
    const std::string file_name =
        chapters::ChapterFileName(chapters::ChapterFileFormat::kXml, output_name, " mid=" + movie_id);
    chapters::WriteChapterXmlFile(document, Utf8ToSystem(file_name));
    LogMovieExport(movie_id, "xml");
  });
}

void ExportMovieNames(const std::string& movie_id, const std::string& output_name) {
  common::RunPrintingFailure([&] {
    const std::string text = MovieNamesText(movie_id);
    const std::string file_name =
        chapters::OutputFileName(output_name, ".txt", "chapter names mid=" + movie_id + ".txt");
    chapters::WriteOutputFile(Utf8ToSystem(file_name), text);
    LogMovieExport(movie_id, "names");
  });
}

}  // namespace db
