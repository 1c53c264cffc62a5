// A movie's chapters in the chapter database as the contents of the three database
// exports. Each runs its own statement on the run's database context; database errors
// are raised.
#pragma once

#include <string>
#include <vector>

#include "chapters/chapter_document.h"
#include "chapters/chapter_uid.h"
#include "chapters/ogg_chapters.h"
#include "db/database_context.h"

namespace exports {

// The Matroska document of every edition: an EditionEntry whenever a row's version
// exceeds the editions begun so far, hidden chapters kept but without a display, the
// movie's language on every display; the UIDs drawn from `uids` in document order.
chapters::ChapterDocument MovieChapterDocument(db::DatabaseContext& database, chapters::ChapterUidSequence& uids,
                                               const std::string& movie_id);

// The OGG chapters of the rows before edition 2: visible ones numbered without gaps.
std::vector<chapters::OggChapter> MovieOggChapters(db::DatabaseContext& database, const std::string& movie_id);

// The names list: names of visible chapters, one per CR LF line, with "edition: n"
// headings only when the rows begin more than one edition.
std::string MovieNamesText(db::DatabaseContext& database, const std::string& movie_id);

}  // namespace exports
