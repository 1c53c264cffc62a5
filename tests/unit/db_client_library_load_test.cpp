/*
 * Checks the client library's version gate and its messages. CheckClientVersion passes a version
 * text only when it begins with the expected major number and a dot, and throws common::Error
 * otherwise. LibraryLoadMessage puts the one name it is given into the load-failure text.
 */
#include <gtest/gtest.h>

#include "common/error.h"
#include "db/client_library_load.h"
#include "support/error_of.h"

namespace db {
namespace {

// The digits before the first dot must equal the major number exactly, so "30.1.0" fails for major
// 3, a bare "3" fails for lacking the dot, and a leading blank fails as well.
TEST(ClientLibraryLoad, OnlyTheExpectedMajorVersionPasses) {
  struct Case {
    const char* version_text;
    bool accepted;
  } cases[] = {
      {"3.3.20", true}, {"3.0.0", true},    {"3.", true}, {"30.1.0", false},  // major 30, not 3
      {"2.3.7", false}, {"5.1.73", false},                                    // the old libmysql
      {"3", false},                                                           // no dot after the major version
      {"", false},      {" 3.3.20", false},
  };
  for (const auto& c : cases) {
    if (c.accepted) {
      EXPECT_NO_THROW(CheckClientVersion(c.version_text, 3)) << c.version_text;
    } else {
      EXPECT_THROW(CheckClientVersion(c.version_text, 3), common::Error) << c.version_text;
    }
  }
}

TEST(ClientLibraryLoad, MessageNamesExpectedAndFound) {
  EXPECT_EQ(test_support::ErrorOf([] { CheckClientVersion("5.1.73", 3); }),
            "Wrong MySQL client library version: expected 3.x, found \"5.1.73\".");
}

// Both quoted names in the message come from the single argument.
TEST(ClientLibraryLoad, LoadMessageNamesTheLibraryTwice) {
  EXPECT_EQ(LibraryLoadMessage("libmysql.dll"),
            "Can not load default MySQL library (\"libmysql.dll\" or \"libmysql.dll\"). Check your installation.");
}

}  // namespace
}  // namespace db
