// The file operations of the platform layer on Windows, through the ANSI (...A)
// functions so that names reach the file system in the ANSI code page.
#include "platform/win32.h"

namespace platform {

const char kFolderSeparators[] = "\\/:";

namespace {

using GenRandomFunction = LONG(WINAPI*)(void*, unsigned char*, ULONG, ULONG);

}  // namespace

// The system's generator is BCryptGenRandom, loaded on first use.
void RandomBytes(unsigned char* out, std::size_t count) {
  static const GenRandomFunction generate = []() -> GenRandomFunction {
    HMODULE bcrypt = LoadLibraryA("bcrypt.dll");
    if (bcrypt == nullptr) return nullptr;
    return FunctionCast<GenRandomFunction>(GetProcAddress(bcrypt, "BCryptGenRandom"));
  }();
  constexpr ULONG kUseSystemPreferredRng = 0x00000002;
  if (generate != nullptr && generate(nullptr, out, static_cast<ULONG>(count), kUseSystemPreferredRng) == 0) return;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  unsigned long long seed = static_cast<unsigned long long>(counter.QuadPart) ^
                            (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetCurrentThreadId();
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    out[i] = static_cast<unsigned char>(seed >> 56);
  }
}

// Others may read the file meanwhile but not write it.
FileHandle OpenForRead(const std::string& path) {
  return FromHandle(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Only a file on a disk: a pipe or a device under a file's name is no file.
std::optional<std::int64_t> RegularFileSize(FileHandle file) {
  LARGE_INTEGER size{};
  if (GetFileType(ToHandle(file)) != FILE_TYPE_DISK || !GetFileSizeEx(ToHandle(file), &size) || size.QuadPart < 0) {
    return std::nullopt;
  }
  return size.QuadPart;
}

std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t count) {
  const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
  DWORD n = 0;
  if (!ReadFile(ToHandle(file), buffer, chunk, &n, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(n);
}

bool WriteAll(FileHandle file, std::string_view bytes) {
  const char* ptr = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(ToHandle(file), ptr, chunk, &n, nullptr) || n == 0) return false;
    ptr += n;
    left -= n;
  }
  return true;
}

bool CloseFile(FileHandle file) { return CloseHandle(ToHandle(file)) != 0; }

// The system's message, as one line without its full stop.
std::string ErrorText(int error) {
  char buffer[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ' || buffer[n - 1] == '.')) --n;
  if (n == 0) return "error " + std::to_string(static_cast<DWORD>(error));
  return std::string(buffer, n);
}

std::string LastErrorText() { return ErrorText(static_cast<int>(GetLastError())); }

// Windows has no permission bits to hold back: the new file gets the old one's
// attributes and security when it takes its place.
FileHandle CreateNewFile(const OutputTarget& target, const std::string& name, CreateResult& result) {
  const std::string path = target.folder + name;
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (error == ERROR_SUCCESS) {
    result = CreateResult::kCreated;
  } else if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    result = CreateResult::kNameTaken;
  } else {
    result = error == ERROR_ACCESS_DENIED ? CreateResult::kDenied : CreateResult::kFailed;
  }
  SetLastError(error);
  return FromHandle(file);
}

FileHandle OpenForRewrite(const OutputTarget& target) {
  return FromHandle(CreateFileA(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

void RemoveFile(const OutputTarget& target, const std::string& name) { DeleteFileA((target.folder + name).c_str()); }

}  // namespace platform
