// The DVD listings: title sets of a VIDEO_TS folder, the titles of one title set, the
// chapter starts of one title. Each hands its lines to `out`, one at a time, and raises a
// read failure after the lines before it (the caller reports it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "io/disc_files.h"

namespace dvd {

// The checks of the title set and title parameters, shared by the listings and the
// exports. True when the IFO file exists; otherwise hands "The ifo file could not be
// found." and "Please check the 2. parameter." to `out`.
bool CheckIfoFile(const io::DiscFiles& files, const std::string& ifo_path, const common::LineOut& out);
// True for a title above 0; otherwise hands "The title must be an integer and greater
// than 0." and "Please check the 3. parameter." to `out`.
bool CheckTitleNumber(std::int32_t title, const common::LineOut& out);

// The files are read through `files`.
// The title sets of the VIDEO_TS folder (UTF-8, ending in the separator), in the order of
// their paths as the system compares text.
std::vector<std::string> FindTitleSets(const io::DiscFiles& files, const std::string& folder);
void ListDvdTitleSets(const io::DiscFiles& files, const std::vector<std::string>& title_sets,
                      const common::LineOut& out);
// The title set must exist (CheckIfoFile).
void ShowTitleSet(const io::DiscFiles& files, const std::string& ifo_path, const common::LineOut& out);
// Title: the program chain number, above 0 (CheckTitleNumber); the title set must exist.
void ShowDvdTitleChapters(const io::DiscFiles& files, const std::string& ifo_path, std::int32_t title,
                          const common::LineOut& out);

}  // namespace dvd
