#include "exports/movie_chapters.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "chapters/chapter_uid.h"
#include "chapters/timecode.h"
#include "common/error.h"
#include "common/text.h"
#include "db/chapter_names.h"
#include "db/movie_rows.h"

namespace exports {

using db::ChapterColumns;
using db::ChapterRow;

namespace {

// The millisecond start time of the OGG chapter `number` from its row's `stime`; fails
// with "The start time of chapter nn is not a timecode." (nn as in the file) when the
// stored text is none.
std::string OggStartTime(const ChapterRow& row, int number) {
  const std::string& stored = row.start.Text();
  if (std::optional<std::string> time = chapters::StoredMillisecondTimecode(stored)) return *time;
  const std::string chapter = (number < 10 ? "0" : "") + std::to_string(number);
  throw common::Error("The start time of chapter " + chapter + " is not a timecode.",
                      common::AsOneLine("chapter " + chapter + " \"" + row.name.Text() +
                                        "\" has the stored start time (" + db::kChapterStartColumn + ") \"" + stored +
                                        "\", which is not HH:MM:SS with up to nine fraction digits"));
}

}  // namespace

chapters::ChapterDocument MovieChapterDocument(db::DatabaseContext& database, chapters::ChapterUidSequence& uids,
                                               const std::string& movie_id) {
  chapters::ChapterDocument document;
  const std::string language = db::GetMovieLanguage(database, movie_id);

  db::EditionCounter editions;
  chapters::XmlElement* edition = nullptr;
  for (const ChapterRow& row : db::ReadChapterRows(database, ChapterColumns::kAll, movie_id)) {
    const bool ordered = row.ordered.Integer() == 1;
    // Rows numbered below 1 before any edition form an edition of their own rather than
    // having none to belong to.
    const bool begins_edition = editions.Begins(row.edition.Integer());
    if (begins_edition || edition == nullptr) {
      edition = &chapters::AddEdition(document, uids);
      if (ordered) edition->AddText("EditionFlagOrdered", "1");
    }
    chapters::XmlElement& atom = edition->AddChild("ChapterAtom");
    atom.AddText("ChapterUID", uids.Next());
    atom.AddText("ChapterTimeStart", chapters::StoredTimecodeForXml(row.start.Text()));
    if (ordered) atom.AddText("ChapterTimeEnd", chapters::StoredTimecodeForXml(row.end.Text()));
    atom.AddText("ChapterFlagHidden", row.hidden.Text());
    atom.AddText("ChapterFlagEnabled", "1");
    if (row.hidden.Integer() == 0) {
      chapters::XmlElement& display = atom.AddChild("ChapterDisplay");
      // Names arrive in UTF-8 and go into the document as stored.
      display.AddText("ChapterString", row.name.Text());
      display.AddText("ChapterLanguage", language);
    }
  }
  return document;
}

std::vector<chapters::OggChapter> MovieOggChapters(db::DatabaseContext& database, const std::string& movie_id) {
  std::vector<chapters::OggChapter> result;
  // A chapter's number counts the rows before it less those hidden with 1.
  int number = 0;
  for (const ChapterRow& row : db::ReadChapterRows(database, ChapterColumns::kOggStart, movie_id)) {
    if (row.edition.Integer() == 2) break;
    const std::int32_t hidden = row.hidden.Integer();
    if (hidden == 0) {
      result.push_back({number, OggStartTime(row, number), row.name.Text()});
    }
    if (hidden != 1) ++number;
  }
  return result;
}

std::string MovieNamesText(db::DatabaseContext& database, const std::string& movie_id) {
  std::vector<std::string> lines;
  db::EditionCounter editions;
  // Where the heading of edition 1 stands: the first line, unless rows numbered below 1
  // came before it with visible names.
  std::size_t first_heading = 0;
  for (const ChapterRow& row : db::ReadChapterRows(database, ChapterColumns::kNames, movie_id)) {
    if (editions.Begins(row.edition.Integer())) {
      if (editions.count() > 1) lines.emplace_back();
      if (editions.count() == 1) first_heading = lines.size();
      lines.push_back("edition: " + std::to_string(editions.count()));
    }
    if (row.hidden.Integer() == 0) lines.push_back(common::AsOneLine(row.name.Text()));
  }
  // One edition: no heading at all, and every name kept.
  if (editions.count() == 1) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first_heading));
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace exports
