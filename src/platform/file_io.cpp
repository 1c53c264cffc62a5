// The parts of the file operations that are the same on every system.
#include "platform/file_io.h"

namespace platform {

std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of(kFolderSeparators);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string RandomTemporaryName() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[10] = {};
  RandomBytes(random, sizeof random);
  std::string name = ".";
  for (unsigned char r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
  return name + ".tmp";
}

}  // namespace platform
