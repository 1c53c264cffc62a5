/*
 * Finds the folder of the program's own file, in UTF-8. It keeps everything up to and including
 * the last backslash, slash or colon, and gives empty text when there is none.
 */
#include "common/program_folder.h"

#include "common/text.h"
#include "platform/process.h"

namespace common {

std::string FolderPart(std::string_view path) {
  size_t last = path.find_last_of("\\/:");
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ProgramFolder() { return FolderPart(SystemToUtf8(platform::ProgramFilePath())); }

}  // namespace common
