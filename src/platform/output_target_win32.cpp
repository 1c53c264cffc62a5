// The target of an output name on Windows: a symbolic link (or other reparse point)
// written through, read-only files left alone, ReplaceFileA into place.
#include "platform/win32.h"

namespace platform {

namespace {

// The file a symbolic link (or other reparse point) leads to, so that the export writes
// through it; the path itself for anything else.
std::string ResolveOutputLink(const std::string& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::string target(MAX_PATH, '\0');
  DWORD n = GetFinalPathNameByHandleA(file, target.data(), static_cast<DWORD>(target.size()), 0);
  if (n >= target.size()) {
    target.resize(n + 1);
    n = GetFinalPathNameByHandleA(file, target.data(), static_cast<DWORD>(target.size()), 0);
  }
  CloseHandle(file);
  if (n == 0 || n >= target.size()) return path;
  target.resize(n);
  return target;
}

}  // namespace

std::optional<OutputTarget> FindOutputTarget(const std::string& path, std::string& /*refusal*/) {
  const DWORD link_attributes = GetFileAttributesA(path.c_str());
  OutputTarget target;
  target.path = link_attributes != INVALID_FILE_ATTRIBUTES ? ResolveOutputLink(path, link_attributes) : path;
  target.folder = FolderOf(target.path);
  target.name = target.path.substr(target.folder.size());
  const DWORD attributes = GetFileAttributesA(target.path.c_str());
  target.exists = attributes != INVALID_FILE_ATTRIBUTES;
  target.is_folder = target.exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  target.regular = target.exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  if (!target.regular) return target;
  // A read-only file, or one the user's rights do not let them write, is not writable; a
  // file that is merely open elsewhere is.
  target.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  if (!target.writable) target.write_denied = "the file is read-only";
  if (target.writable) {
    HANDLE probe =
        CreateFileA(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
      target.writable = false;
      target.write_denied = LastErrorText();
    }
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  }
  return target;
}

// ReplaceFileA gives the new file the old one's attributes and security as it moves it
// into place: nothing is set on the open file.
bool TakeOverOwnerAndMode(FileHandle /*file*/, const OutputTarget& /*target*/) { return true; }

bool MoveIntoPlace(const OutputTarget& target, const std::string& temporary) {
  const std::string temporary_path = target.folder + temporary;
  if (target.exists &&
      ReplaceFileA(target.path.c_str(), temporary_path.c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
    return true;
  }
  return MoveFileExA(temporary_path.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace platform
