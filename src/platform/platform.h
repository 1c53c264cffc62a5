// The operating system as the program sees it: files, folders, code pages, the clock,
// the console and shared libraries. One implementation per OS (posix.cpp, win32.cpp),
// what both share in platform_common.cpp; nothing else in the program includes an OS
// header. Paths handed to the file functions are in the system code page; conversion
// from UTF-8 happens in the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Sets up the process: the user's locale, and standard output in binary mode so that
// the CR LF line ends the program writes reach it unchanged.
void InitialiseProcess();

// Overwrites the text of a command-line argument from `offset` on with "x" in the
// process's own argument memory, which the process list shows (for a password given on
// the command line). The program keeps its own copy of the parameters.
void ConcealArgument(char* argument, std::size_t offset);

// The option whose value the process list must not show ("--pass="). On Linux with
// glibc the value of every argument that begins with it is concealed before anything
// else in the process runs, before the libraries' constructors and main; argv then points
// at private copies, so main still reads the values. Elsewhere main conceals them with
// ConcealArgument.
extern const char kConcealedOption[];

// Writes bytes to standard output, unconverted.
void WriteStdout(std::string_view bytes);
void FlushStdout();

// The full path of the running program file, in the system code page.
std::string ProgramFilePath();

// The separator between path components ("\" on Windows, "/" elsewhere).
extern const char kPathSeparator;

// True when a disc path names a place on a drive: a letter and a colon on Windows, an
// absolute path elsewhere.
bool IsDrivePath(std::string_view path);

// True when a disc path that ends in the separator is the root of a drive: "X:\" on
// Windows; elsewhere "/" or a mount point (a folder on another device than its parent).
bool IsDriveRoot(const std::string& normalised_path);

// True when a regular file of this name exists (a folder, a FIFO or a device does not
// count).
bool FileExists(const std::string& path);

// The names (not paths) of the entries matching a wildcard pattern ("folder/*.IFO"),
// entries of every kind, hidden ones too, in the file system's order. The last path
// component is matched without regard to case; the folder part is taken as it is.
std::vector<std::string> FindEntries(const std::string& pattern);

// True when at least one entry matches the pattern (see FindEntries).
bool PatternMatchesAny(const std::string& pattern);

// A disc image file or a disc drive, opened for reads at any offset.
class ImageFile {
 public:
  // Opens a regular file or (on systems that have them) a block device for reading,
  // without blocking; nullopt for anything else (a folder, a FIFO) or when it cannot be
  // opened.
  static std::optional<ImageFile> Open(const std::string& path);
  ImageFile(ImageFile&& other) noexcept;
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile();

  // Its size in bytes, as found when it was opened.
  std::int64_t size() const { return size_; }
  // Reads exactly `count` bytes at `offset`; false when they cannot all be read.
  bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;

 private:
  ImageFile(std::intptr_t handle, std::int64_t size) : handle_(handle), size_(size) {}
  std::intptr_t handle_;
  std::int64_t size_;
};

// How reading a whole file ended.
enum class ReadResult { kRead, kCannotOpen, kTooLarge };

// Reads a regular file whole into `content`. Anything else (a folder, a FIFO, a device)
// gives kCannotOpen without blocking; a file of more than `max_size` bytes gives
// kTooLarge before its content is allocated.
ReadResult ReadWholeFile(const std::string& path, std::size_t max_size, std::string& content);

// Creates or replaces a file with the given bytes. The bytes go to a short, randomly
// named temporary file in the target's folder, which then takes the target's place, so
// the target either keeps its old content or holds all the new bytes. The new file
// keeps the old one's permission bits (and owner, where allowed). A symbolic link is
// written through to its target, except one that belongs to someone else in a
// world-writable sticky folder. A file the user may not write is not replaced. When only
// the folder is not writable, an existing file is written in place (and then a failure
// can leave it partial). False when the file cannot be written.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// Code pages. The system code page is the ANSI code page on Windows and the locale's
// character set elsewhere (the C locale counting as UTF-8). A character that the
// target cannot hold becomes "?".
std::string SystemToUtf8(std::string_view text);
std::string Utf8ToSystem(std::string_view text);
// UTF-8 text in the console's code page: through the system code page and, on
// Windows, CharToOemA.
std::string Utf8ToConsole(std::string_view text);

// The local date as "yyyy-mm-dd" and the local time in the locale's long time format,
// in the system code page.
std::string LocalDate();
std::string LocalLongTime();

// Locale-aware comparison without regard to case: negative, zero or positive.
int CompareTextIgnoringCase(const std::string& a, const std::string& b);

// Shared libraries, loaded by full path only (never through a search path: a library
// planted in the current folder or on LD_LIBRARY_PATH is not picked up); the libraries
// they need come from their own folder and the system's. OpenLibrary returns an opaque
// handle or nullptr, also for a path that is not a full one.
void* OpenLibrary(const std::string& path);

// True when no one but the user and the system's administrator can change the file a
// full path names: the file, each symbolic link on the way to it and every folder above
// them belong to root or the user; the file and the folders holding the named path and
// the file itself are not writable by group or others, and a folder further up only when
// it is sticky (such as /tmp). On Windows the owners and access lists of the file and its
// folder, where the file system keeps them. False for a missing file or a relative path.
bool IsTrustedFile(const std::string& path);
void* LibrarySymbol(void* library, const char* name);

// The MySQL client library: the file looked for in the program folder, and the full path
// under which it is loaded from there; empty without a program folder.
extern const char* const kMySqlLibraryFile;
std::string MySqlLibraryLoadName(const std::string& program_folder);

// Sets a variable of the process's own environment, which the libraries it loads read.
void SetProcessEnvironment(const char* name, const char* value);

// Bytes that a library which takes only a file name (the client library's CA file) reads
// from a file of this process's own: under `path()` while the object lives, unchangeable
// by anyone else meanwhile, gone afterwards. Linux: a sealed file in memory, named
// through /proc/self/fd; Windows: a file in the user's temporary folder, held open so
// that nobody can change or remove it, and deleted at the end.
class PrivateFile {
 public:
  // nullopt when the file cannot be made.
  static std::optional<PrivateFile> Create(std::string_view bytes);
  PrivateFile(PrivateFile&& other) noexcept;
  PrivateFile& operator=(PrivateFile&& other) noexcept;
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  ~PrivateFile();

  // In the system code page.
  const std::string& path() const { return path_; }

 private:
  PrivateFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_;
  std::string path_;
};

}  // namespace platform
