// The DVD listings: title sets of a VIDEO_TS folder, the titles of one title set, the
// chapter starts of one title. Each prints its own lines and messages.
#pragma once

#include <cstdint>
#include <string>

namespace dvd {

// The checks of the title set and title parameters, shared by the listings and the
// exports. True when the IFO file exists; otherwise prints "The ifo file could not be
// found." and "Please check the 2. parameter.".
bool CheckIfoFile(const std::string& ifo_path);
// True for a title above 0; otherwise prints "The title must be an integer and greater
// than 0." and "Please check the 3. parameter.".
bool CheckTitleNumber(std::int32_t title);

// Folder: the VIDEO_TS folder in UTF-8, ending in the separator.
void ListDvdTitleSets(const std::string& folder);
void ShowTitleSet(const std::string& ifo_path);
// Title: the program chain number; -1 when the parameter was no integer.
void ShowDvdTitleChapters(const std::string& ifo_path, std::int32_t title);

}  // namespace dvd
