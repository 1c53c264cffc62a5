// Private files on Windows: a uniquely named file in the user's temporary folder. Once
// written it is opened again for reading only, sharing nothing but reading, and kept
// open: while it is, nobody can write, rename or delete it, yet the library can read it.
// It is deleted when the object goes.
#include "platform/private_file.h"
#include "platform/win32.h"

namespace platform {

namespace {

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool complete = WriteAll(FromHandle(handle), bytes);
  return CloseHandle(handle) && complete;
}

// True when the open file holds exactly `bytes`: nobody changed it between writing and
// opening it again.
bool Holds(HANDLE handle, std::string_view bytes) {
  std::string content(bytes.size() + 1, '\0');
  DWORD read = 0;
  if (!ReadFile(handle, content.data(), static_cast<DWORD>(content.size()), &read, nullptr)) return false;
  content.resize(read);
  return content == bytes && SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == 0;
}

}  // namespace

std::optional<PrivateFile> PrivateFile::Create(std::string_view bytes) {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  char name[MAX_PATH + 1];
  if (length == 0 || length > MAX_PATH || bytes.size() > 1 << 24 || GetTempFileNameA(folder, "tpc", 0, name) == 0) {
    return std::nullopt;
  }
  if (!WriteNewFile(name, bytes)) {
    DeleteFileA(name);
    return std::nullopt;
  }
  HANDLE handle =
      CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  PrivateFile file(FromHandle(handle), name);
  if (handle == INVALID_HANDLE_VALUE || !Holds(handle, bytes)) return std::nullopt;
  return file;
}

PrivateFile::~PrivateFile() {
  if (handle_ != kNoFile) CloseFile(handle_);
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

}  // namespace platform
