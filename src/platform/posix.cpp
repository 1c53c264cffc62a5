// The platform layer on Linux and other POSIX systems.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_common.h"

namespace platform {

const char kPathSeparator = '/';
const char* const kMySqlLibraryFile = "libmariadb.so.3";

namespace {

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  // The C/POSIX locale counts as UTF-8, as modern runtimes do.
  return codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
         std::strcmp(codeset, "ASCII") == 0;
}

// Converts between character sets; an input sequence the target cannot hold becomes
// "?" and conversion goes on after it. `from_utf8` tells how long that sequence is.
std::string Convert(std::string_view text, const char* to, const char* from, bool from_utf8) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open's failure value is (iconv_t)-1 by its own definition.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);  // NOLINT(performance-no-int-to-ptr)
  std::string out;
  out.resize(text.size() * 4 + 8);
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      const auto used = static_cast<size_t>(out_ptr - out.data());
      out.resize(out.size() * 2);
      out_ptr = out.data() + used;
      out_left = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: replace one character and go on.
    size_t skip = 1;
    if (from_utf8) {
      const auto lead = static_cast<unsigned char>(*in_ptr);
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (skip > in_left) skip = in_left;
    }
    in_ptr += skip;
    in_left -= skip;
    if (out_left == 0) {
      const auto used = static_cast<size_t>(out_ptr - out.data());
      out.resize(out.size() * 2);
      out_ptr = out.data() + used;
      out_left = out.size() - used;
    }
    *out_ptr++ = '?';
    --out_left;
  }
  out.resize(static_cast<size_t>(out_ptr - out.data()));
  iconv_close(cd);
  return out;
}

std::wstring Widen(const std::string& text) {
  std::mbstate_t state{};
  std::wstring out;
  const char* ptr = text.data();
  size_t left = text.size();
  while (left > 0) {
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, ptr, left, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      wc = static_cast<unsigned char>(*ptr);
      n = 1;
      state = std::mbstate_t{};
    } else if (n == 0) {
      n = 1;
    }
    out.push_back(wc);
    ptr += n;
    left -= n;
  }
  return out;
}

}  // namespace

void InitialiseProcess() { std::setlocale(LC_ALL, ""); }

// /proc/PID/cmdline and ps read the argument memory of the process itself.
void ConcealArgument(char* argument, std::size_t offset) {
  const std::size_t length = std::strlen(argument);
  if (offset < length) std::memset(argument + offset, 'x', length - offset);
}

#ifdef __GLIBC__
namespace {

// The length of kConcealedOption when `argument` begins with it, otherwise 0.
__attribute__((no_sanitize("address", "undefined"))) std::size_t ConcealedOptionLength(const char* argument) {
  std::size_t length = 0;
  for (; kConcealedOption[length] != '\0'; ++length) {
    if (argument[length] != kConcealedOption[length]) return 0;
  }
  return length;
}

// The process list shows the argument memory from the moment the program starts, and the
// libraries' own start-up code (the C++ runtime's above all) runs before main. glibc calls
// the functions of an executable's pre-initialisation array first of all, with main's
// arguments: this one moves each password argument to memory of its own, points argv at
// the copy and overwrites the value where the process list reads it. It runs before the
// sanitizers and the C runtime are set up, so it calls nothing but the mmap system call.
__attribute__((no_sanitize("address", "undefined"))) void ConcealPasswordsAtStart(int argc, char** argv,
                                                                                  char** /*envp*/) {
  std::size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    if (ConcealedOptionLength(argv[i]) == 0) continue;
    for (const char* c = argv[i]; *c != '\0'; ++c) ++total;
    ++total;
  }
  if (total == 0) return;
  void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;  // main conceals them, a little later
  char* copy = static_cast<char*>(memory);
  for (int i = 1; i < argc; ++i) {
    const std::size_t option_length = ConcealedOptionLength(argv[i]);
    if (option_length == 0) continue;
    char* const start = copy;
    for (std::size_t at = 0; argv[i][at] != '\0'; ++at) {
      *copy++ = argv[i][at];
      if (at >= option_length) argv[i][at] = 'x';
    }
    *copy++ = '\0';
    argv[i] = start;
  }
}

using StartFunction = void (*)(int, char**, char**);

}  // namespace

[[gnu::section(".preinit_array"), gnu::used]] const StartFunction kConcealAtStart = &ConcealPasswordsAtStart;
#endif

std::string ProgramFilePath() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return std::string();
  path.resize(static_cast<size_t>(n));
  return path;
}

bool IsDrivePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool IsDriveRoot(const std::string& normalised_path) {
  if (normalised_path == "/") return true;
  struct stat self {};
  struct stat parent {};
  if (stat(normalised_path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  if (stat((normalised_path + "..").c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Walks the entries matching a pattern until `visit` returns false.
template <typename Visit>
void ForEachEntry(const std::string& pattern, Visit visit) {
  size_t slash = pattern.rfind('/');
  std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (fnmatch(mask.c_str(), name, FNM_CASEFOLD) == 0 && !visit(name)) break;
  }
  closedir(dir);
}

}  // namespace

std::vector<std::string> FindEntries(const std::string& pattern) {
  std::vector<std::string> names;
  ForEachEntry(pattern, [&names](const char* name) {
    names.emplace_back(name);
    return true;
  });
  return names;
}

bool PatternMatchesAny(const std::string& pattern) {
  bool found = false;
  ForEachEntry(pattern, [&found](const char*) {
    found = true;
    return false;
  });
  return found;
}

std::optional<ImageFile> ImageFile::Open(const std::string& path) {
  // Non-blocking, so that a FIFO named here cannot hold the program up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::int64_t size = -1;
  if (fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode)) size = st.st_size;
    // A block device reports no size in stat; its end is where a seek to the end lands.
    if (S_ISBLK(st.st_mode)) size = lseek(fd, 0, SEEK_END);
  }
  if (size < 0) {
    close(fd);
    return std::nullopt;
  }
  return ImageFile(fd, size);
}

ImageFile::ImageFile(ImageFile&& other) noexcept : handle_(other.handle_), size_(other.size_) { other.handle_ = -1; }

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(size_, other.size_);
  return *this;
}

ImageFile::~ImageFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool ImageFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t n = pread(static_cast<int>(handle_), out, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

ReadResult ReadWholeFile(const std::string& path, std::size_t max_size, std::string& content) {
  // Only a regular file is opened, and without blocking: a FIFO put in its place after
  // this check does not hold the program in open().
  if (!FileExists(path)) return ReadResult::kCannotOpen;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ReadResult::kCannotOpen;
  struct stat st {};
  ReadResult result = ReadResult::kRead;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = ReadResult::kCannotOpen;
  } else if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_size) {
    result = ReadResult::kTooLarge;
  }
  if (result != ReadResult::kRead) {
    close(fd);
    return result;
  }
  content.clear();
  content.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = ReadResult::kCannotOpen;
      break;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (static_cast<size_t>(n) > max_size - content.size()) {
      result = ReadResult::kTooLarge;
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (result != ReadResult::kRead) content.clear();
  return result;
}

namespace {

// The read, write and execute bits of owner, group and others; not setuid, setgid, sticky.
constexpr mode_t kPermissionBits = 0777;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* ptr = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd, ptr, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    ptr += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string ReadLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(path.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return std::string();
  target.resize(static_cast<size_t>(n));
  return target;
}

// Puts the names of `path` on a stack of names still to walk, the first one on top.
void PushNames(const std::string& path, std::vector<std::string>& names) {
  std::vector<std::string> in_order;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) in_order.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  names.insert(names.end(), in_order.rbegin(), in_order.rend());
}

// Walks a path one name at a time, as the kernel does, following every symbolic link on
// the way, and asks `allow(folder, entry)` about each entry it meets (the folder it
// starts from, "/" or the current one, and each link target's root too: with itself as
// the folder); a link is shown as a link, before it is followed. Returns the path with
// every link resolved, or nullopt when `allow` refuses, a name on the way is missing or
// no folder, or the links do not end. The last name may be missing when
// `last_may_be_missing`.
template <typename Allow>
std::optional<std::string> WalkPath(const std::string& path, bool last_may_be_missing, Allow allow) {
  constexpr int kMostLinks = 40;
  std::vector<std::string> names;
  PushNames(path, names);
  std::string walked = !path.empty() && path.front() == '/' ? "/" : "";  // "" is the current folder
  struct stat folder {};
  const auto start_at = [&](const std::string& start) {
    walked = start;
    return stat(start.empty() ? "." : start.c_str(), &folder) == 0 && allow(folder, folder);
  };
  if (!start_at(walked)) return std::nullopt;
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    std::string next = walked;
    if (!next.empty() && next.back() != '/') next += '/';
    next += name;
    struct stat entry {};
    if (lstat(next.c_str(), &entry) != 0) {
      if (names.empty() && last_may_be_missing && errno == ENOENT) return next;
      return std::nullopt;
    }
    if (!allow(folder, entry)) return std::nullopt;
    if (S_ISLNK(entry.st_mode)) {
      const std::string target = ReadLink(next);
      if (target.empty() || ++links > kMostLinks) return std::nullopt;
      PushNames(target, names);
      if (target.front() == '/' && !start_at("/")) return std::nullopt;
      continue;
    }
    walked = next;
    if (names.empty()) break;
    if (!S_ISDIR(entry.st_mode)) return std::nullopt;
    folder = entry;
  }
  return walked.empty() ? std::string(".") : walked;
}

// The file an output name stands for: symbolic links are followed, in the folders of the
// path as at its end, to a target that need not exist yet, except where a link may not be
// followed. In a world-writable sticky folder (such as /tmp) only a link of the user's own
// or of the folder's owner is followed, the rule Linux applies with protected_symlinks, so
// no one can point another user's export at a file of that user's. Nullopt when a link
// may not be followed, a folder is missing or the chain does not end.
std::optional<std::string> ResolveOutputLinks(const std::string& path) {
  return WalkPath(path, true, [](const struct stat& folder, const struct stat& entry) {
    const bool shared_sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !S_ISLNK(entry.st_mode) || !shared_sticky || entry.st_uid == geteuid() || entry.st_uid == folder.st_uid;
  });
}

// A short random name for the temporary file ("." + 10 letters or digits + ".tmp"), so
// that a long target name still leaves room and no one can guess it in advance.
std::string RandomTemporaryName() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[10] = {};
  ssize_t got = getrandom(random, sizeof random, 0);
  if (got != static_cast<ssize_t>(sizeof random)) {
    // No kernel random source: the clock and the process still differ from run to run.
    std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr)) * 6364136223846793005u +
                         static_cast<std::uint64_t>(getpid()) + static_cast<std::uint64_t>(clock());
    for (unsigned char& r : random) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      r = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string name = ".";
  for (unsigned char r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
  return name + ".tmp";
}

// Writes the file where it stands: for a writable file in a folder the user may not
// create files in.
bool WriteInPlace(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The kernel clears setuid and setgid on a write, but not for root.
  struct stat st {};
  if (fstat(fd, &st) == 0 && (st.st_mode & ~kPermissionBits & 07777) != 0) fchmod(fd, st.st_mode & kPermissionBits);
  bool written = WriteAll(fd, bytes);
  return close(fd) == 0 && written;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::optional<std::string> resolved = ResolveOutputLinks(path);
  if (!resolved) return false;
  const std::string& target = *resolved;
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return false;
  // The user's right to write the file decides, not the folder's.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

  const std::string folder = FolderOf(target);
  constexpr int kAttempts = 100;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
    temp = folder + RandomTemporaryName();
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (exists && (errno == EACCES || errno == EPERM)) return WriteInPlace(target, bytes);
    return false;
  }
  bool written = WriteAll(fd, bytes);
  if (written && exists) {
    // The old file's owner where allowed (its group at least), then its permission bits
    // without setuid, setgid and sticky: a chapter file is no program, and whoever made
    // the old one could have set them to be handed our rights.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither allowed: the new file keeps the user's own owner and group.
    }
    written = fchmod(fd, old.st_mode & kPermissionBits) == 0;
  }
  if (close(fd) != 0) written = false;
  if (!written || rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string SystemToUtf8(std::string_view text) {
  if (IsAscii(text) || CodesetIsUtf8()) return std::string(text);
  return Convert(text, "UTF-8", nl_langinfo(CODESET), false);
}

std::string Utf8ToSystem(std::string_view text) {
  if (IsAscii(text) || CodesetIsUtf8()) return std::string(text);
  return Convert(text, nl_langinfo(CODESET), "UTF-8", true);
}

// The console shows the locale's character set, which is also the system code page.
std::string Utf8ToConsole(std::string_view text) { return Utf8ToSystem(text); }

std::string LocalDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
  return buffer;
}

std::string LocalLongTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const char* format = nl_langinfo(T_FMT);
  if (format == nullptr || *format == '\0') format = "%H:%M:%S";
  char buffer[128];
  // The format is the locale's own, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  size_t n = std::strftime(buffer, sizeof buffer, format, &local);
#pragma GCC diagnostic pop
  return std::string(buffer, n);
}

int CompareTextIgnoringCase(const std::string& a, const std::string& b) {
  std::wstring wa = Widen(a);
  std::wstring wb = Widen(b);
  for (wchar_t& c : wa) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  for (wchar_t& c : wb) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  int result = std::wcscoll(wa.c_str(), wb.c_str());
  if (result == 0) result = wa.compare(wb);
  return result;
}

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
bool IsTrustedFile(const std::string& path) {
  if (path.empty() || path.front() != '/' || !IsPrivateFolder(FolderOf(path))) return false;
  const std::optional<std::string> file =
      WalkPath(path, false, [](const struct stat& /*folder*/, const struct stat& entry) {
        return OwnedBySystemOrUser(entry) &&
               !(S_ISDIR(entry.st_mode) && WritableByOthers(entry) && (entry.st_mode & S_ISVTX) == 0);
      });
  struct stat st {};
  return file && lstat(file->c_str(), &st) == 0 && S_ISREG(st.st_mode) && OwnedBySystemOrUser(st) &&
         !WritableByOthers(st) && IsPrivateFolder(FolderOf(*file));
}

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

void SetProcessEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

// PrivateFile: an anonymous file in memory (memfd), sealed against every change once
// written, and opened by the library through /proc/self/fd.
std::optional<PrivateFile> PrivateFile::Create(std::string_view bytes) {
  const int fd = memfd_create("tessella-private", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return std::nullopt;
  PrivateFile file(fd, "/proc/self/fd/" + std::to_string(fd));
  constexpr int kSealed = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  // Without /proc the library could not open it by that name.
  if (!WriteAll(fd, bytes) || fcntl(fd, F_ADD_SEALS, kSealed) != 0 || access(file.path_.c_str(), R_OK) != 0) {
    return std::nullopt;
  }
  return file;
}

PrivateFile::PrivateFile(PrivateFile&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(path_, other.path_);
  return *this;
}

PrivateFile::~PrivateFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace platform
