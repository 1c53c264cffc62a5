// The Blu-ray exports without names: one playlist's chapters as OGG chapter text or
// Matroska XML. Errors are printed as one line; nothing is printed on success.
#pragma once

#include <cstdint>
#include <string>

#include "io/disc_files.h"

namespace bluray {

void ExportBlurayOgg(const io::DiscFiles& files, const std::string& playlist_path, const std::string& output_name);
void ExportBlurayXml(const io::DiscFiles& files, const std::string& playlist_path, const std::string& output_name);

}  // namespace bluray
