// Files and folders by name on Windows, through the ANSI (...A) functions.
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/win32.h"

namespace platform {

const char kPathSeparator = '\\';

// "c:\x" and "Z:" qualify, while "1:" and a UNC path such as "\\srv" do not.
bool IsDrivePath(std::string_view path) {
  if (path.size() < 2) return false;
  const char letter = path[0];
  const bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return ascii_letter && path[1] == ':';
}

// The caller has made sure the path begins with a drive letter and a colon and ends in
// the separator, so three characters are exactly "X:\".
bool IsDriveRoot(const std::string& normalised_path) { return normalised_path.size() == 3; }

std::string AbsolutePath(const std::string& path) {
  char full[MAX_PATH * 4];
  // An empty path is taken as ".". A length of 0 means failure, and one that reaches the buffer
  // size means the result did not fit, so the path is returned unchanged in both cases.
  const DWORD length = GetFullPathNameA(path.empty() ? "." : path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return path;
  return std::string(full, length);
}

PathFacts InspectPath(const std::string& path) {
  PathFacts facts;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A missing file or folder, or an invalid name, keeps kind kMissing with no reason; any other
    // error gives kOther with its number.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME) {
      facts.kind = PathFacts::Kind::kOther;
      facts.unreadable = "not accessible (Windows error " + std::to_string(error) + ")";
    }
    return facts;
  }
  // A folder is reported without any check that it can be listed.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    facts.kind = PathFacts::Kind::kFolder;
    return facts;
  }
  facts.kind = (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathFacts::Kind::kDevice : PathFacts::Kind::kFile;
  // Opening is the readability test. Sharing read and write lets it succeed while others hold the
  // file open, and the handle is closed at once.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    facts.unreadable = GetLastError() == ERROR_ACCESS_DENIED ? "Access is denied" : "cannot be opened";
  } else {
    CloseHandle(file);
  }
  return facts;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Anything that is neither a folder nor a device counts as a file.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::vector<std::string> FindEntries(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled `data` with the first entry, and `continue` jumps to the
  // condition, so skipping "." and ".." still advances.
  do {
    const char* name = data.cFileName;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.emplace_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// This collects every match instead of stopping at the first.
bool PatternMatchesAny(const std::string& pattern) { return !FindEntries(pattern).empty(); }

}  // namespace platform
