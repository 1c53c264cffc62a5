// The Blu-ray listings: the playlists of a PLAYLIST folder, longest first, and the chapter
// starts of one playlist, each handed to `out` line by line. Their read errors are not
// caught here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "io/disc_files.h"

namespace bluray {

// The files are read through `files`. Folder: the PLAYLIST folder in UTF-8, ending in the separator.
void ListPlaylists(const io::DiscFiles& files, const std::string& folder, const common::LineOut& out);
// The playlists ListPlaylists shows, in its order: each one's number and path. Fails as
// the listing does.
std::vector<std::pair<std::string, std::string>> ListedPlaylists(const io::DiscFiles& files, const std::string& folder);
void ShowPlaylist(const io::DiscFiles& files, const std::string& playlist_path, const common::LineOut& out);

// The check of the playlist parameter, shared by the listing and the exports: true when
// the playlist file exists; otherwise hands "The MPLS parameter is invalid." to `out`.
bool CheckPlaylistFile(const io::DiscFiles& files, const std::string& playlist_path, const common::LineOut& out);

}  // namespace bluray
