// The DVD listings: title sets of a VIDEO_TS folder, the titles of one title set, the
// chapter starts of one title. Each hands its lines to `out` and prints its own messages.
#pragma once

#include <cstdint>
#include <string>

#include "common/console.h"
#include "io/disc_files.h"

namespace dvd {

// The checks of the title set and title parameters, shared by the listings and the
// exports. True when the IFO file exists; otherwise prints "The ifo file could not be
// found." and "Please check the 2. parameter.".
bool CheckIfoFile(const io::DiscFiles& files, const std::string& ifo_path);
// True for a title above 0; otherwise prints "The title must be an integer and greater
// than 0." and "Please check the 3. parameter.".
bool CheckTitleNumber(std::int32_t title);

// The files are read through `files`. Folder: the VIDEO_TS folder in UTF-8, ending in the separator.
void ListDvdTitleSets(const io::DiscFiles& files, const std::string& folder, const common::LineOut& out);
void ShowTitleSet(const io::DiscFiles& files, const std::string& ifo_path, const common::LineOut& out);
// Title: the program chain number; -1 when the parameter was no integer.
void ShowDvdTitleChapters(const io::DiscFiles& files, const std::string& ifo_path, std::int32_t title,
                          const common::LineOut& out);

}  // namespace dvd
