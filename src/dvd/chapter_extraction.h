// The chapter starts of one DVD title: program chain n of a title set, one chapter per
// program, timed by summing the playback times of the cells before each program's entry
// cell.
#pragma once

#include <cstdint>
#include <string>

#include "chapters/chapter_time_list.h"
#include "io/file_image.h"

namespace dvd {

// The chapter starts of program chain `chain` (from 1) of a title-set file, as nanosecond
// timecodes from the start of the chain. The first entry is always "00:00:00.000000000".
// Programs are matched in map order, one per cell: a program whose entry cell is not
// after its predecessor's (or lies beyond the last cell) is never matched, and neither
// are the programs after it. The last program, when matched, becomes kShortChapterNotice
// unless the chain's playback time exceeds its start by more than 2 seconds.
// Fails with "Stream read error" or a number conversion error of an undecodable playback
// time anywhere in the chain; no partial list.
chapters::ChapterTimeList ExtractDvdChapters(const io::FileImage& image, std::int32_t chain);

// The chapter starts of title `title` (from 1) as the listing and the exports take them:
// a title above the title set's title count (VTS_PTT_SRPT) fails with TitleAboveCount's
// line before its chain is read; any other title is ExtractDvdChapters of that chain.
chapters::ChapterTimeList ExtractDvdTitleChapters(const io::FileImage& image, std::int32_t title);

// "The title set has only <count> title(s). Please check the 3. parameter."
std::string TitleAboveCount(std::int32_t title_count);

}  // namespace dvd
