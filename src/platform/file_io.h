// The small file operations of each system that the platform layer's shared code is
// built on (for src/platform/ only). A file handle is the system's own, held as an
// integer: a descriptor on POSIX systems, a HANDLE on Windows; both call the unopened
// one -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// The characters that end a folder in a path: "/" on POSIX systems; "\", "/" and the
// drive's ":" on Windows.
extern const char kFolderSeparators[];

// The folder part of a path, with its separator ("dir/" of "dir/file"); empty for a bare
// name, which stands in the current folder.
std::string FolderOf(const std::string& path);

// A short random name for a temporary file ("." + 10 letters or digits + ".tmp"), so
// that a long target name still leaves room and no one can guess it in advance.
std::string RandomTemporaryName();

// Fills `out` from the system's random source; where there is none, from the clock, the
// process and the thread, which still differ from run to run.
void RandomBytes(unsigned char* out, std::size_t count);

// Opens an existing file for reading without blocking (a FIFO cannot hold the program
// up) and without letting others write it where the system allows that; kNoFile when it
// cannot.
FileHandle OpenForRead(const std::string& path);

// The size of an open file when it is a regular file on a disk; nullopt for a folder, a
// FIFO, a pipe or a device.
std::optional<std::int64_t> RegularFileSize(FileHandle file);

// Reads up to `count` bytes: how many were read, 0 at the end, -1 on an error.
std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t count);

// Writes every byte or returns false.
bool WriteAll(FileHandle file, std::string_view bytes);

// Closes the file; false when the system reports that written bytes may be lost.
bool CloseFile(FileHandle file);

// The system's words for one of its error numbers (errno on POSIX systems, a
// GetLastError code on Windows), and for the calling thread's last error.
std::string ErrorText(int error);
std::string LastErrorText();

// A handle that is closed when it goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(FileHandle handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNoFile)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kNoFile);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Close(); }

  FileHandle get() const { return handle_; }

 private:
  void Close() {
    if (handle_ != kNoFile) CloseFile(handle_);
    handle_ = kNoFile;
  }

  FileHandle handle_ = kNoFile;
};

// The file an output name stands for, and what the replacement needs to know about it.
struct OutputTarget {
  std::string path;    // the name with symbolic links resolved as far as they may be followed
  std::string folder;  // the folder part of `path`, with its separator; empty for the current folder
  std::string name;    // the file's name in that folder
  // POSIX systems: that folder, held open from the moment it was judged, so that the
  // names below are looked up in it whatever becomes of the path meanwhile; the
  // temporary file, the replacement and the clean-up all go through it. Windows: none,
  // `folder` is used.
  OwnedHandle folder_handle;
  bool exists = false;
  bool regular = false;      // a plain file: no folder, device or FIFO
  bool is_folder = false;    // a folder
  bool writable = false;     // the user may write it (its own right, not its folder's)
  std::string write_denied;  // why not, in the system's words, when it exists and is not writable
  // Owner, group and mode as found (POSIX systems; zero on Windows).
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

// Looks the target of an output name up; nullopt, with the reason in `refusal`, when a
// symbolic link on the way may not be followed, a folder is missing or the links do not
// end.
std::optional<OutputTarget> FindOutputTarget(const std::string& path, std::string& refusal);

// How an attempt to create a new file ended.
enum class CreateResult { kCreated, kNameTaken, kDenied, kFailed };

// Creates the file `name` in the target's folder, which did not exist (never through a
// symbolic link), for writing; for a file that will take the place of an existing one,
// readable by the user alone until it is given that file's permissions.
FileHandle CreateNewFile(const OutputTarget& target, const std::string& name, CreateResult& result);

// Opens the existing target for writing and empties it, so that it is written where it
// stands; on POSIX systems never through a symbolic link, and a set-user or set-group ID
// is taken off first.
FileHandle OpenForRewrite(const OutputTarget& target);

// Removes the file `name` from the target's folder; nothing happens when it cannot.
void RemoveFile(const OutputTarget& target, const std::string& name);

// Gives the new, still open file the old one's owner (where allowed) and permission bits
// before it takes its place; false when the bits cannot be set.
bool TakeOverOwnerAndMode(FileHandle file, const OutputTarget& target);

// Puts the written temporary file (`temporary`, a name in the target's folder) in the
// target's place in one step, so that readers see the old file or the new one, never a
// mix.
bool MoveIntoPlace(const OutputTarget& target, const std::string& temporary);

}  // namespace platform
