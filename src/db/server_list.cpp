/*
 * Parses the comma-separated server list into host and port pairs, and rotates a copy so a process
 * can begin at any entry. Each non-empty entry is trimmed, split into host and port, and given the
 * default port when its port is missing or invalid.
 */
#include "db/server_list.h"

#include <algorithm>

#include "common/text.h"

namespace db {

namespace {

// "1".."65535", else 0.
unsigned PortNumber(std::string_view text) {
  // More than five digits can never be 65535 or less, and rejecting them also keeps `value` from
  // overflowing. The port "0" yields 0, and so does an empty port.
  if (text.empty() || text.size() > 5) return 0;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535 ? value : 0;
}

ServerAddress ParseEntry(std::string_view entry, unsigned default_port) {
  std::string_view host = entry;
  std::string_view port;
  // The entry is never empty here, because the caller drops empty entries. For [::1]:3308 the host
  // is ::1 and the port is 3308. Without a ] the whole entry stays the host.
  if (entry.front() == '[') {
    const auto close = entry.find(']');
    if (close != std::string_view::npos) {
      host = entry.substr(1, close - 1);
      const std::string_view rest = entry.substr(close + 1);
      if (!rest.empty() && rest.front() == ':') port = rest.substr(1);
    }
  } else if (const auto colon = entry.rfind(':'); colon != std::string_view::npos && entry.find(':') == colon) {
    // One colon: host and port. More than one: an IPv6 address without a port.
    host = entry.substr(0, colon);
    port = entry.substr(colon + 1);
  }
  const unsigned number = PortNumber(port);
  // db1:99999 keeps the host db1 and falls back to the default port.
  return {std::string(host), number != 0 ? number : default_port};
}

}  // namespace

std::vector<ServerAddress> ParseServerList(std::string_view list, unsigned default_port) {
  std::vector<ServerAddress> servers;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view entry = common::TrimBlanks(list.substr(0, comma));
    if (!entry.empty()) servers.push_back(ParseEntry(entry, default_port));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  if (servers.empty()) servers.push_back({"localhost", default_port});
  return servers;
}

std::vector<ServerAddress> RotatedServerList(const std::vector<ServerAddress>& servers, std::size_t start) {
  std::vector<ServerAddress> rotated = servers;
  if (!rotated.empty()) {
    // With entries a, b, c and start 4, the rotation begins at index 1 and gives b, c, a.
    std::rotate(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(start % rotated.size()), rotated.end());
  }
  return rotated;
}

}  // namespace db
