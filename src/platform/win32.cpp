// The platform layer on Windows: the ANSI (...A) file functions, so that file names reach
// the file system in the ANSI code page, and the console's OEM code page for console text.
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <sddl.h>
// windows.h maps ReplaceFile to ReplaceFileA; ours is platform::ReplaceFile.
#undef ReplaceFile

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/platform_common.h"

namespace platform {

const char kPathSeparator = '\\';
const char* const kMySqlLibraryFile = "libmySQL.dll";

namespace {

bool AnsiIsUtf8() { return GetACP() == CP_UTF8; }

// GetProcAddress hands out every symbol as one function pointer type; this is the one
// place that turns it into the type the symbol really has.
template <typename Target>
Target FunctionCast(FARPROC symbol) {
  static_assert(sizeof(Target) == sizeof symbol);
  Target target;
  std::memcpy(&target, &symbol, sizeof target);
  return target;
}

// Text in `code_page` to UTF-16. Invalid sequences become U+FFFD.
std::wstring ToWide(std::string_view text, UINT code_page) {
  if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::wstring();
  const int size = static_cast<int>(text.size());
  int count = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(count), L'\0');
  count = MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), count);
  wide.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return wide;
}

// UTF-16 to `code_page`. A character the code page cannot hold becomes "?" (no best-fit
// look-alikes); UTF-8 holds them all and takes no default character.
std::string FromWide(const std::wstring& wide, UINT code_page) {
  if (wide.empty()) return std::string();
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && AnsiIsUtf8());
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* default_char = utf8 ? nullptr : "?";
  const int size = static_cast<int>(wide.size());
  int count = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, default_char, nullptr);
  if (count <= 0) return std::string();
  std::string text(static_cast<size_t>(count), '\0');
  count = WideCharToMultiByte(code_page, flags, wide.data(), size, text.data(), count, default_char, nullptr);
  text.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return text;
}

using CharToOemFunction = BOOL(WINAPI*)(LPCSTR, LPSTR);

// CharToOemA lives in user32, which is loaded on the first console conversion only: most
// runs never convert, and loading user32 costs more than all the rest of a start.
CharToOemFunction CharToOemEntry() {
  static const CharToOemFunction entry = []() -> CharToOemFunction {
    HMODULE user32 = LoadLibraryA("user32.dll");
    if (user32 == nullptr) return nullptr;
    return FunctionCast<CharToOemFunction>(GetProcAddress(user32, "CharToOemA"));
  }();
  return entry;
}

// CharToOemA works on zero-terminated text, so each piece between zero bytes goes on its
// own. Nullopt when a call fails.
std::optional<std::string> ConvertAnsiToOem(const std::string& ansi) {
  CharToOemFunction char_to_oem = CharToOemEntry();
  if (char_to_oem == nullptr) return std::nullopt;
  std::string oem;
  oem.reserve(ansi.size());
  size_t start = 0;
  for (;;) {
    size_t end = ansi.find('\0', start);
    std::string piece = ansi.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string converted(piece.size() + 1, '\0');
    if (!char_to_oem(piece.c_str(), converted.data())) return std::nullopt;
    converted.resize(piece.size());
    oem += converted;
    if (end == std::string::npos) break;
    oem.push_back('\0');
    start = end + 1;
  }
  return oem;
}

}  // namespace

void InitialiseProcess() {
  // A drive without a medium yields "not found" instead of a message box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Libraries loaded by the program or by the libraries it loads never come from the
  // current folder or the PATH: only from the application's folder and System32.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The program writes CR LF itself; text mode would turn its LF into CR LF again.
  _setmode(_fileno(stdout), _O_BINARY);
}

// The process list shows the command line the process was started with (the process's
// own copy in its environment block, which GetCommandLineW and GetCommandLineA return);
// the C runtime's argv is only a copy of it. The value is overwritten in all three.
void ConcealArgument(char* argument, std::size_t offset) {
  const std::size_t length = std::strlen(argument);
  if (offset >= length) return;
  const std::string option(argument, offset);
  const std::string value(argument + offset);
  std::memset(argument + offset, 'x', length - offset);
  const auto overwrite = [](auto* line, const auto& needle, std::size_t skip, auto mask) {
    if (line == nullptr || needle.empty()) return;
    auto text = std::basic_string_view(line);
    for (std::size_t at = text.find(needle); at != text.npos; at = text.find(needle, at + needle.size())) {
      for (std::size_t i = at + skip; i < at + needle.size(); ++i) line[i] = mask;
    }
  };
  const std::wstring wide_option = ToWide(option, CP_ACP);
  overwrite(GetCommandLineW(), wide_option + ToWide(value, CP_ACP), wide_option.size(), L'x');
  overwrite(GetCommandLineA(), option + value, option.size(), 'x');
}

std::string ProgramFilePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    // A full buffer means the path may have been cut: try again with more room.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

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

std::optional<ImageFile> ImageFile::Open(const std::string& path) {
  // Others may read the image meanwhile but not write it. A folder cannot be opened
  // this way, and only a file on a disk (no pipe, no console) is accepted.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    CloseHandle(file);
    return std::nullopt;
  }
  return ImageFile(reinterpret_cast<std::intptr_t>(file), size.QuadPart);
}

ImageFile::ImageFile(ImageFile&& other) noexcept : handle_(other.handle_), size_(other.size_) {
  other.handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(size_, other.size_);
  return *this;
}

ImageFile::~ImageFile() {
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

bool ImageFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out, chunk, &n, &at) || n == 0) return false;
    out += n;
    offset += n;
    count -= n;
  }
  return true;
}

ReadResult ReadWholeFile(const std::string& path, std::size_t max_size, std::string& content) {
  if (!FileExists(path)) return ReadResult::kCannotOpen;
  // Others may read the file meanwhile but not write it.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ReadResult::kCannotOpen;
  LARGE_INTEGER size{};
  ReadResult result = ReadResult::kRead;
  // Only a file on a disk: a pipe or a device under a disc file's name is no file.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    result = ReadResult::kCannotOpen;
  } else if (static_cast<unsigned long long>(size.QuadPart) > max_size) {
    result = ReadResult::kTooLarge;
  }
  if (result != ReadResult::kRead) {
    CloseHandle(file);
    return result;
  }
  content.clear();
  content.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
      result = ReadResult::kCannotOpen;
      break;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (n > max_size - content.size()) {
      result = ReadResult::kTooLarge;
      break;
    }
    content.append(buffer, n);
  }
  CloseHandle(file);
  if (result != ReadResult::kRead) content.clear();
  return result;
}

namespace {

std::string FolderOf(const std::string& path) {
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  const char* ptr = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(file, ptr, chunk, &n, nullptr) || n == 0) return false;
    ptr += n;
    left -= n;
  }
  return true;
}

using GenRandomFunction = LONG(WINAPI*)(void*, unsigned char*, ULONG, ULONG);

// Random bytes from the system's generator (BCryptGenRandom, loaded on first use); when
// it is missing, the clock, process and thread mixed together.
void RandomBytes(unsigned char* out, ULONG count) {
  static const GenRandomFunction generate = []() -> GenRandomFunction {
    HMODULE bcrypt = LoadLibraryA("bcrypt.dll");
    if (bcrypt == nullptr) return nullptr;
    return FunctionCast<GenRandomFunction>(GetProcAddress(bcrypt, "BCryptGenRandom"));
  }();
  constexpr ULONG kUseSystemPreferredRng = 0x00000002;
  if (generate != nullptr && generate(nullptr, out, count, kUseSystemPreferredRng) == 0) return;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  unsigned long long seed = static_cast<unsigned long long>(counter.QuadPart) ^
                            (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetCurrentThreadId();
  for (ULONG i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    out[i] = static_cast<unsigned char>(seed >> 56);
  }
}

// A short random name for the temporary file ("." + 10 letters or digits + ".tmp"), so
// that a long target name still leaves room and no one can guess it in advance.
std::string RandomTemporaryName() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[10] = {};
  RandomBytes(random, sizeof random);
  std::string name = ".";
  for (unsigned char r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
  return name + ".tmp";
}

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

// Writes the file where it stands: for a writable file in a folder the user may not
// create files in.
bool WriteInPlace(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = WriteAll(file, bytes);
  return CloseHandle(file) && written;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  const DWORD link_attributes = GetFileAttributesA(path.c_str());
  const bool link_exists = link_attributes != INVALID_FILE_ATTRIBUTES;
  const std::string target = link_exists ? ResolveOutputLink(path, link_attributes) : path;
  const DWORD attributes = GetFileAttributesA(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return false;
  // A read-only file, or one the user's rights do not let them write, is not replaced.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  if (exists) {
    HANDLE probe = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) return false;
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  }

  const std::string folder = FolderOf(target);
  constexpr int kAttempts = 100;
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder + RandomTemporaryName();
    file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    if (exists && error == ERROR_ACCESS_DENIED) return WriteInPlace(target, bytes);
    return false;
  }
  bool written = WriteAll(file, bytes);
  if (!CloseHandle(file)) written = false;
  // ReplaceFileA gives the new file the old one's attributes and security.
  if (written && exists) {
    written = ReplaceFileA(target.c_str(), temp.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) ||
              MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  } else if (written) {
    written = MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  if (!written) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

std::string SystemToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return FromWide(ToWide(text, CP_ACP), CP_UTF8);
}

std::string Utf8ToSystem(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return FromWide(ToWide(text, CP_UTF8), CP_ACP);
}

// The console shows the OEM code page, which differs from the ANSI one on most systems.
// When CharToOemA fails the ANSI text is the best there is.
std::string Utf8ToConsole(std::string_view text) {
  std::string ansi = IsAscii(text) || AnsiIsUtf8() ? std::string(text) : Utf8ToSystem(text);
  std::optional<std::string> oem = ConvertAnsiToOem(ansi);
  return oem ? *oem : ansi;
}

std::string LocalDate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", static_cast<unsigned>(now.wYear),
                static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay));
  return buffer;
}

// The time text comes in the ANSI code page; the database statement it ends up in is UTF-8.
std::string LocalLongTime() {
  char buffer[128];
  int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, sizeof buffer);
  if (n <= 1) return std::string();
  return std::string(buffer, static_cast<size_t>(n - 1));
}

int CompareTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      b.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return a.compare(b);
  }
  int result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()));
  // 0 is failure; CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3.
  if (result == 0) return a.compare(b);
  return result - CSTR_EQUAL;
}

namespace {

// The user the program runs as, from the process token; empty when it cannot be read.
std::string ProcessUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  if (!read) return std::string();
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  return std::string(static_cast<const char*>(user->User.Sid), GetLengthSid(user->User.Sid));
}

// The user, the administrators and the system itself (SYSTEM and TrustedInstaller, which
// own what Windows installs).
bool IsTrustedSid(PSID sid, const std::string& user) {
  if (!user.empty() && EqualSid(sid, const_cast<char*>(user.data()))) return true;
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return false;
  const bool trusted_installer =
      std::strcmp(text, "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464") == 0;
  LocalFree(text);
  return trusted_installer;
}

// True when the file or folder belongs to a trusted account and its access list lets no
// one else write, delete or re-permission it, or add files to it.
bool IsProtectedEntry(const std::string& path, const std::string& user) {
  constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                  FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                  GENERIC_ALL;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // No access list at all grants everyone everything.
  bool protected_entry = owner != nullptr && dacl != nullptr && IsTrustedSid(owner, user);
  for (DWORD i = 0; protected_entry && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) {
      protected_entry = false;
      break;
    }
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    const BYTE type = allowed->Header.AceType;
    // Entries that deny can only take rights away; those for the folder's future content only
    // do not apply to it. Any other kind of entry that grants (conditional, per object type)
    // is not judged here, and so not trusted.
    const bool denies = type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
                        type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
    if (denies || (allowed->Header.AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (type != ACCESS_ALLOWED_ACE_TYPE) {
      protected_entry = false;
      break;
    }
    auto* sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & kChangeRights) != 0 && !IsTrustedSid(sid, user)) protected_entry = false;
  }
  LocalFree(descriptor);
  return protected_entry;
}

// True when the volume of a file is known to keep no owners and access lists (FAT, exFAT;
// NTFS keeps them). Asked through a handle of the file: the volume's root device may be
// closed to the user.
bool VolumeLacksAccessLists(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  const bool known = GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  CloseHandle(file);
  return known && (flags & FILE_PERSISTENT_ACLS) == 0;
}

}  // namespace

// The file and its folder are judged by their owners and access lists. A volume without
// them (FAT, exFAT) lets anyone who can reach it change every file, and nothing on it can
// be judged: there the file is taken as it is. The folders further up are not judged.
bool IsTrustedFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if (VolumeLacksAccessLists(path)) return true;
  const std::string user = ProcessUserSid();
  std::string folder = FolderOf(path);
  // "C:\dir\" names the folder as "C:\dir"; "C:\" stays as it is.
  if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return IsProtectedEntry(path, user) && IsProtectedEntry(folder, user);
}

void* OpenLibrary(const std::string& path) {
  // Only a full path ("X:\..." or "\\server\..."): a relative name would go through the
  // search path, which begins with the current folder.
  const bool full_path = (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                         (path.size() > 2 && path[0] == '\\' && path[1] == '\\');
  if (!full_path) return nullptr;
  // The library's own imports come from its folder and from System32 only.
  return reinterpret_cast<void*>(
      LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}

void* LibrarySymbol(void* library, const char* name) {
  return FunctionCast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// The file the presence check found in the program's folder, by its full path (under the
// name the library is loaded by; the file system ignores the letter case).
std::string MySqlLibraryLoadName(const std::string& program_folder) {
  if (program_folder.empty()) return std::string();
  return program_folder + "libmysql.dll";
}

// _putenv_s, not SetEnvironmentVariableA: the C runtime's copy, which getenv reads, changes too.
void SetProcessEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// PrivateFile: a uniquely named file in the user's temporary folder. Once written it is
// opened again for reading only, sharing nothing but reading, and kept open: while it is,
// nobody can write, rename or delete it, yet the library can read it. It is deleted when
// the object goes.
namespace {

const std::intptr_t kNoHandle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool complete = WriteAll(handle, bytes);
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
  PrivateFile file(reinterpret_cast<std::intptr_t>(handle), name);
  if (handle == INVALID_HANDLE_VALUE || !Holds(handle, bytes)) return std::nullopt;
  return file;
}

PrivateFile::PrivateFile(PrivateFile&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kNoHandle;
  other.path_.clear();
}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(path_, other.path_);
  return *this;
}

PrivateFile::~PrivateFile() {
  if (handle_ != kNoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

}  // namespace platform
