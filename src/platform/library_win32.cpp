// Shared libraries on Windows: LoadLibraryExA by full path, and the trust check of the
// file by the owners and access lists of the file and its folder.
#include "platform/win32.h"
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>

#include "platform/library.h"

namespace platform {

const char* const kMySqlLibraryFile = "libmySQL.dll";
const bool kLocalhostBySocket = false;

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
// be judged: there the file is taken as it is. The folders further up are not judged, so
// `shared` changes nothing here.
std::string UntrustedReason(const std::string& path) {
  if (IsTrustedFile(path)) return std::string();
  return path + " or its folder can be changed by other users (their access lists let others write), or it is no file";
}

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

}  // namespace platform
