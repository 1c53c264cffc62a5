#include "exports/movie_chapters.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

std::string ChapterNumberText(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

constexpr std::string_view kTimecodeForm = "HH:MM:SS with up to nine fraction digits";

// The failure of a chapter whose stored value (`what` in its row, from `column`) cannot go
// into a chapter file: "The start time of chapter nn is not a timecode." and the like,
// with the stored text as its cause.
[[noreturn]] void RefuseStoredValue(const ChapterRow& row, int number, const std::string& what, const char* column,
                                    const std::string& stored, std::string_view expected) {
  const std::string chapter = ChapterNumberText(number);
  const std::string kind = expected == kTimecodeForm ? "a timecode" : "an integer";
  throw common::Error("The " + what + " of chapter " + chapter + " is not " + kind + ".",
                      common::AsOneLine("chapter " + chapter + " \"" + row.name.Text() + "\" has the stored " + what +
                                        " (" + column + ") \"" + stored + "\", which is not " + std::string(expected)));
}

// The millisecond start time of the OGG chapter `number` from its row's `stime`; fails
// with "The start time of chapter nn is not a timecode." (nn as in the file) when the
// stored text is none.
std::string OggStartTime(const ChapterRow& row, int number) {
  const std::string& stored = row.start.Text();
  if (std::optional<std::string> time = chapters::StoredMillisecondTimecode(stored)) return *time;
  RefuseStoredValue(row, number, "start time", db::kChapterStartColumn, stored, kTimecodeForm);
}

// A stored time as the Matroska document holds it; fails like OggStartTime when it is no
// timecode (mkvmerge refuses such a document).
std::string XmlTime(const ChapterRow& row, const db::Field& field, int number, const std::string& what,
                    const char* column) {
  const std::string& stored = field.Text();
  if (!chapters::StoredMillisecondTimecode(stored)) RefuseStoredValue(row, number, what, column, stored, kTimecodeForm);
  return chapters::StoredTimecodeForXml(stored);
}

// The hidden flag as the document holds it: the stored integer's text; fails when the
// value (NULL reads as empty) is no integer.
std::string XmlHiddenFlag(const ChapterRow& row, int number) {
  const std::string& stored = row.hidden.Text();
  const std::size_t digits = !stored.empty() && stored.front() == '-' ? 1 : 0;
  if (stored.size() == digits || stored.find_first_not_of("0123456789", digits) != std::string::npos) {
    RefuseStoredValue(row, number, "hidden flag", db::kChapterHiddenColumn, stored, "an integer (0 or 1)");
  }
  return stored;
}

}  // namespace

chapters::ChapterDocument MovieChapterDocument(db::DatabaseContext& database, chapters::ChapterUidSequence& uids,
                                               const std::string& movie_id) {
  chapters::ChapterDocument document;
  const std::string language = db::GetMovieLanguage(database, movie_id);

  db::EditionCounter editions;
  chapters::XmlElement* edition = nullptr;
  // A chapter's number in failures: its place in its edition, from 00.
  int number = 0;
  for (const ChapterRow& row : db::ReadChapterRows(database, ChapterColumns::kAll, movie_id)) {
    const bool ordered = row.ordered.Integer() == 1;
    // Rows numbered below 1 before any edition form an edition of their own rather than
    // having none to belong to.
    const bool begins_edition = editions.Begins(row.edition.Integer());
    if (begins_edition || edition == nullptr) {
      edition = &chapters::AddEdition(document, uids);
      if (ordered) edition->AddText("EditionFlagOrdered", "1");
      number = 0;
    }
    chapters::XmlElement& atom = edition->AddChild("ChapterAtom");
    atom.AddText("ChapterUID", uids.Next());
    atom.AddText("ChapterTimeStart", XmlTime(row, row.start, number, "start time", db::kChapterStartColumn));
    if (ordered) atom.AddText("ChapterTimeEnd", XmlTime(row, row.end, number, "end time", db::kChapterEndColumn));
    atom.AddText("ChapterFlagHidden", XmlHiddenFlag(row, number));
    ++number;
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
