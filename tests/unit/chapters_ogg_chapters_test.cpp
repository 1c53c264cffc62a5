/*
 * Tests the Ogg chapter text. OggChaptersFromList numbers chapters by their list position and
 * drops the notice while its number stays unused. FormatOggChapters writes a CHAPTERnn line with a
 * millisecond time and a CHAPTERnnNAME line for each chapter, with CR LF endings. Names go through
 * unescaped, except that line breaks become spaces.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "chapters/ogg_chapters.h"
#include "chapters/timecode.h"
#include "common/error.h"
#include "support/error_of.h"
#include "support/test_files.h"

namespace chapters {
namespace {

std::string Notice() { return std::string(kShortChapterNotice); }

TEST(OggChapters, NoticeIsLeftOutButKeepsItsNumber) {
  // The millisecond time is the nanosecond timecode cut short: "00:05:00.040000000" becomes
  // "00:05:00.040".
  ChapterTimeList list = {"00:00:00.000000000", "00:05:00.040000000", Notice()};
  EXPECT_EQ(FormatOggChapters(OggChaptersFromList(list)),
            "CHAPTER00=00:00:00.000\r\n"
            "CHAPTER00NAME=\r\n"
            "CHAPTER01=00:05:00.040\r\n"
            "CHAPTER01NAME=\r\n");

  // Wherever a notice stands, the chapters after it keep their positions as numbers.
  list = {"00:00:00.000000000", Notice(), "00:10:00.000000000"};
  EXPECT_EQ(FormatOggChapters(OggChaptersFromList(list)),
            "CHAPTER00=00:00:00.000\r\n"
            "CHAPTER00NAME=\r\n"
            "CHAPTER02=00:10:00.000\r\n"
            "CHAPTER02NAME=\r\n");
}

TEST(OggChapters, NumbersHaveAtLeastTwoDigits) {
  ChapterTimeList list;
  // At i = 100 this is 6000 s, so the last chapter starts at 01:40:00.
  for (int i = 0; i < 101; ++i) list.push_back(SecondsToTimecode(60.0 * i));
  std::string text = FormatOggChapters(OggChaptersFromList(list));
  // 40 bytes are the first two lines: 24 for the time line and 16 for the empty name line.
  EXPECT_EQ(text.substr(0, 40), "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=\r\n");
  EXPECT_NE(text.find("\r\nCHAPTER09=00:09:00.000\r\nCHAPTER09NAME=\r\nCHAPTER10=00:10:00.000\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nCHAPTER99NAME=\r\nCHAPTER100=01:40:00.000\r\nCHAPTER100NAME=\r\n"), std::string::npos);
  // "CHAPTER100NAME=\r\n" is 17 bytes, so the text must end right after it.
  EXPECT_EQ(text.size() - text.rfind("CHAPTER100NAME=\r\n"), 17u);  // the last line
}

TEST(OggChapters, NamesByPositionWhileTheListLasts) {
  // Positions 0, 2 and 3 survive. The notice at 1 uses up "Lost", position 2 gets the third name
  // unescaped, and position 3 gets an empty NAME.
  ChapterTimeList list = {"00:00:00.000000000", Notice(), "00:02:00.000000000", "00:03:00.000000000"};
  // The notice takes name 1 with it; chapter 3 has no name left.
  std::vector<std::string> names = {"Intro", "Lost",
                                    "Gr\xC3\xBC\xC3\x9F"
                                    "e & <Abschied>"};
  EXPECT_EQ(FormatOggChapters(OggChaptersFromList(list, names)),
            "CHAPTER00=00:00:00.000\r\n"
            "CHAPTER00NAME=Intro\r\n"
            "CHAPTER02=00:02:00.000\r\n"
            "CHAPTER02NAME=Gr\xC3\xBC\xC3\x9F"
            "e & <Abschied>\r\n"
            "CHAPTER03=00:03:00.000\r\n"
            "CHAPTER03NAME=\r\n");
}

TEST(OggChapters, LineBreaksInANameBecomeSpaces) {
  // A name from the database must not add lines, let alone forge a chapter entry.
  std::vector<OggChapter> chapters{{0, "00:00:00.000", "A\r\nCHAPTER99=23:59:59.000\rB\nC"}};
  // CR and LF are each replaced by one space, so "\r\n" gives two spaces while a lone "\r" or "\n"
  // gives one.
  EXPECT_EQ(FormatOggChapters(chapters),
            "CHAPTER00=00:00:00.000\r\n"
            "CHAPTER00NAME=A  CHAPTER99=23:59:59.000 B C\r\n");
}

// With no chapters left, nothing is written, not even a line break.
TEST(OggChapters, NoChaptersGiveAnEmptyText) { EXPECT_EQ(FormatOggChapters(OggChaptersFromList({Notice()})), ""); }

}  // namespace
}  // namespace chapters
