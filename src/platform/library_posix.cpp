// Shared libraries on POSIX systems: dlopen by full path, and the trust check of the file
// judged as ssh's StrictModes judges the files it trusts.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "platform/library.h"
#include "platform/path_walk_posix.h"

namespace platform {

const char* const kMySqlLibraryFile = "libmariadb.so.3";
const bool kLocalhostBySocket = true;

namespace {

bool OwnedBySystemOrUser(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }

bool WritableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// A folder that only root and the user can change.
bool IsPrivateFolder(const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OwnedBySystemOrUser(st) && !WritableByOthers(st);
}

}  // namespace

// As ssh's StrictModes judges the files it trusts, with links followed: every entry on the
// way belongs to root or the user; a folder passed may be writable by others only when it
// is sticky, where no one else can rename or replace the user's entry in it.
std::string UntrustedReason(const std::string& path) {
  if (path.empty() || path.front() != '/') return "\"" + path + "\" is no full path";
  const std::string changeable =
      " can be changed by other users (it is writable by group or others, or not owned by "
      "root or the user)";
  if (!IsPrivateFolder(FolderOf(path))) return "its folder " + FolderOf(path) + changeable;
  const std::optional<std::string> file =
      WalkPath(path, false, [](const struct stat& /*folder*/, const struct stat& entry) {
        const bool sticky = (entry.st_mode & S_ISVTX) != 0;
        return OwnedBySystemOrUser(entry) && !(S_ISDIR(entry.st_mode) && WritableByOthers(entry) && !sticky);
      });
  if (!file) return "a folder or link on the way to " + path + changeable;
  struct stat st {};
  if (lstat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return *file + " is no regular file";
  if (!OwnedBySystemOrUser(st) || WritableByOthers(st)) return *file + changeable;
  if (!IsPrivateFolder(FolderOf(*file))) return "the folder " + FolderOf(*file) + changeable;
  return std::string();
}

bool IsTrustedFile(const std::string& path) { return UntrustedReason(path).empty(); }

void* OpenLibrary(const std::string& path) {
  // dlopen searches for a name without "/", and takes "" for the program itself.
  if (path.empty() || path.front() != '/') return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

// dlopen does not search the program's folder by itself, so the file found there by the
// presence check is loaded by its path.
std::string MySqlLibraryLoadName(const std::string& program_folder) {
  if (program_folder.empty()) return std::string();
  return program_folder + kMySqlLibraryFile;
}

}  // namespace platform
