// The chapter database's servers as the program is built with them: one host, or a comma
// list of hosts (a cluster), each with an optional ":port". A crowd of programs should not
// all begin with the first server, so every process tries them from its own start.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct ServerAddress {
  std::string host;
  // 0: the client library's default (its socket for "localhost", MYSQL_TCP_PORT or 3306
  // over TCP).
  unsigned port = 0;

  bool operator==(const ServerAddress&) const = default;
};

// The entries of a host list such as "db1:3307, db2,[::1]:3308": blanks around an entry
// are dropped, as are empty entries; an entry without a port, or with one that is not a
// number from 1 to 65535, gets `default_port`. An IPv6 address with a port is written in
// brackets. An empty list is one entry "localhost".
std::vector<ServerAddress> ParseServerList(std::string_view list, unsigned default_port);

// The list begun at entry `start` (modulo its size) and continued in order from the top.
std::vector<ServerAddress> RotatedServerList(const std::vector<ServerAddress>& servers, std::size_t start);

}  // namespace db
