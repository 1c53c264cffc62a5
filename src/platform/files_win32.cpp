// Files and folders by name on Windows, through the ANSI (...A) functions.
#include <cstring>

#include "platform/files.h"
#include "platform/win32.h"

namespace platform {

const char kPathSeparator = '\\';

bool IsDrivePath(std::string_view path) {
  if (path.size() < 2) return false;
  const char letter = path[0];
  const bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return ascii_letter && path[1] == ':';
}

// The caller has made sure the path begins with a drive letter and a colon and ends in
// the separator, so three characters are exactly "X:\".
bool IsDriveRoot(const std::string& normalised_path) { return normalised_path.size() == 3; }

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::vector<std::string> FindEntries(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const char* name = data.cFileName;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.emplace_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

bool PatternMatchesAny(const std::string& pattern) { return !FindEntries(pattern).empty(); }

}  // namespace platform
