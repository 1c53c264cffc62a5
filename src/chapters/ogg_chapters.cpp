/*
 * Turns a disc's chapter list into OGG chapter text. OggChaptersFromList numbers each entry by its
 * index and cuts its time to milliseconds. FormatOggChapters then writes each entry as a time line
 * and a name line.
 */
#include "chapters/ogg_chapters.h"

#include "chapters/timecode.h"
#include "common/text.h"

namespace chapters {

std::vector<OggChapter> OggChaptersFromList(const ChapterTimeList& list, const std::vector<std::string>& names) {
  std::vector<OggChapter> chapters;
  for (size_t k = 0; k < list.size(); ++k) {
    // A notice keeps its position, so the chapters after it keep their numbers.
    if (IsNotice(list[k])) continue;
    chapters.push_back(
        {static_cast<int>(k), MillisecondTimecode(list[k]), k < names.size() ? names[k] : std::string()});
  }
  return chapters;
}

std::string FormatOggChapters(const std::vector<OggChapter>& chapters) {
  std::string text;
  for (const OggChapter& chapter : chapters) {
    // Numbers below 10 get a leading zero, so chapter 3 gives CHAPTER03 and chapter 12 gives
    // CHAPTER12.
    std::string number(chapter.number < 10 ? "0" : "");
    number += std::to_string(chapter.number);
    text += "CHAPTER" + number + "=" + chapter.time + "\r\n";
    text += "CHAPTER" + number + "NAME=" + common::AsOneLine(chapter.name) + "\r\n";
  }
  return text;
}

}  // namespace chapters
