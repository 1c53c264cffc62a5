/*
 * Checks how ParseMovieRequest turns the fourth parameter into a request kind and an output name.
 */
#include <gtest/gtest.h>

#include "app/database_mode.h"

namespace app {
namespace {

TEST(DatabaseMode, ParameterFourIsParsedOnceIntoARequest) {
  using Kind = MovieRequest::Kind;
  struct Case {
    const char* parameter;
    Kind kind;
    const char* output_name;
  } cases[] = {
      {"", Kind::kInformation, ""},     {"--ogg=film", Kind::kOgg, "film"},     {"--ogg=", Kind::kOgg, ""},
      {"--xml=a=b", Kind::kXml, "a=b"}, {"--names=film", Kind::kNames, "film"}, {"--names=", Kind::kNames, ""},
      {"--names", Kind::kNames, ""},    {"--user=x", Kind::kNothing, ""},
  };
  for (const Case& c : cases) {
    // Everything after the first "=" is the name, so "--xml=a=b" names "a=b"; an empty parameter
    // asks for information, and "--user=x", which is no request, gives kNothing.
    const MovieRequest request = ParseMovieRequest(c.parameter);
    EXPECT_EQ(request.kind, c.kind) << c.parameter;
    EXPECT_EQ(request.output_name, c.output_name) << c.parameter;
  }
}

}  // namespace
}  // namespace app
