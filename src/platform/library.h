// Shared libraries: loaded by full path only, their symbols, and the check that no one
// but the user and the system's administrator can change the file one is loaded from.
#pragma once

#include <string>

namespace platform {

// Shared libraries, loaded by full path only (never through a search path: a library
// planted in the current folder or on LD_LIBRARY_PATH is not picked up); the libraries
// they need come from their own folder and the system's. OpenLibrary returns an opaque
// handle or nullptr, also for a path that is not a full one.
void* OpenLibrary(const std::string& path);

// True when no one but the user and the system's administrator can change the file a
// full path names: the file, each symbolic link on the way to it and every folder above
// them belong to root or the user; the file and the folders holding the named path and
// the file itself are not writable by group or others, and a folder further up only when
// it is sticky (such as /tmp), where no one else can rename or replace the user's entry.
// On Windows the owners and access lists of the file and its folder, where the file
// system keeps them. False for a missing file or a relative path.
bool IsTrustedFile(const std::string& path);
// Why IsTrustedFile refuses the file, in plain words naming the file or folder; empty
// when it trusts it.
std::string UntrustedReason(const std::string& path);
void* LibrarySymbol(void* library, const char* name);

// The MySQL client library: the file looked for in the program folder, and the full path
// under which it is loaded from there; empty without a program folder.
extern const char* const kMySqlLibraryFile;
// Whether the client library reaches the host "localhost" without a port through its
// local socket (POSIX systems) rather than by TCP (Windows).
extern const bool kLocalhostBySocket;
std::string MySqlLibraryLoadName(const std::string& program_folder);

}  // namespace platform
