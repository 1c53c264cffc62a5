/*
 * Tests the server list helpers. ParseServerList splits a comma-separated host list into host and
 * port pairs and fills in the default port it is given. RotatedServerList reorders a list so it
 * starts at a chosen index.
 */
#include <gtest/gtest.h>

#include "db/server_list.h"

namespace {

using db::ServerAddress;
using Servers = std::vector<ServerAddress>;

TEST(ServerList, EntriesPortsAndBlanks) {
  struct Case {
    const char* list;
    Servers servers;
  } cases[] = {
      {"localhost", {{"localhost", 3307}}},
      {"", {{"localhost", 3307}}},                       // nothing given: the library's own default host
      {" , ,", {{"localhost", 3307}}},                   // only empty entries
      {"db1:3310,db2", {{"db1", 3310}, {"db2", 3307}}},  // the default port where none is given
      {" db1 , db2:1 ", {{"db1", 3307}, {"db2", 1}}},    // blanks around entries
      {"db1,,db2", {{"db1", 3307}, {"db2", 3307}}},      // an empty entry is dropped
      {"db1:0,db2:65536,db3:x,db4:", {{"db1", 3307}, {"db2", 3307}, {"db3", 3307}, {"db4", 3307}}},  // no port
      {"db1:65535", {{"db1", 65535}}},
      {"::1,[::1]:3311,[fe80::1]", {{"::1", 3307}, {"::1", 3311}, {"fe80::1", 3307}}},  // IPv6
      {"127.0.0.1:1,localhost", {{"127.0.0.1", 1}, {"localhost", 3307}}},
  };
  // Every case passes 3307 as the default, so an entry whose port is missing, 0, above 65535 or
  // not a number comes back with 3307, while ports 1 and 65535 are kept. Bracketed IPv6 hosts lose
  // their brackets.
  for (const auto& c : cases) EXPECT_EQ(db::ParseServerList(c.list, 3307), c.servers) << c.list;
  // A default of 0 is passed through unchanged, so the default itself is not checked against the
  // port range.
  EXPECT_EQ(db::ParseServerList("db1,db2:5", 0), (Servers{{"db1", 0}, {"db2", 5}}));
}

TEST(ServerList, RotationStartsAtTheGivenEntryAndKeepsTheOrder) {
  const Servers servers{{"a", 0}, {"b", 0}, {"c", 0}};
  EXPECT_EQ(db::RotatedServerList(servers, 0), servers);
  EXPECT_EQ(db::RotatedServerList(servers, 1), (Servers{{"b", 0}, {"c", 0}, {"a", 0}}));
  // The start index wraps modulo the list size: 5 over three entries is 5 % 3 = 2, so the result
  // starts at c.
  EXPECT_EQ(db::RotatedServerList(servers, 5), (Servers{{"c", 0}, {"a", 0}, {"b", 0}}));
  EXPECT_EQ(db::RotatedServerList(Servers{{"one", 0}}, 12345), (Servers{{"one", 0}}));
  // An empty list comes back empty for any start index, with no division by its zero size.
  EXPECT_EQ(db::RotatedServerList(Servers{}, 3), Servers{});
}

}  // namespace
