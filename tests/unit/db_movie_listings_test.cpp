/*
 * Checks that MovieTypeName gives a name for codes 1 to 5 and an empty string for 0, 6 and -1.
 */
#include <gtest/gtest.h>

#include "db/movie_listings.h"

namespace db {
namespace {

TEST(MovieTypeName, CodesOneToFiveElseEmpty) {
  const char* const names[] = {"", "Blu-Ray", "DVD", "HD-DVD", "self created", "unknown", ""};
  for (int code = 0; code <= 6; ++code) EXPECT_EQ(MovieTypeName(code), names[code]) << code;
  EXPECT_EQ(MovieTypeName(-1), "");
}

}  // namespace
}  // namespace db
