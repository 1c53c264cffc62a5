// The names and links of a walked path (POSIX systems).
#include "platform/path_walk_posix.h"

#include <unistd.h>

namespace platform {

std::string ReadLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(path.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::string();
  target.resize(static_cast<std::size_t>(n));
  return target;
}

void PushNames(const std::string& path, std::vector<std::string>& names) {
  std::vector<std::string> in_order;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) in_order.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  names.insert(names.end(), in_order.rbegin(), in_order.rend());
}

}  // namespace platform
