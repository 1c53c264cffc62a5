/*
 * Tests the command-line layer: ValidateOptions against the program's short and long option lists,
 * the OptionPresent and OptionValue lookups, the positional check of a named export, and
 * CommandLine's own numbering. Errors give the 1-based position of the first bad parameter and its
 * name without dashes or value; lookups let a later parameter win, and a short form takes its
 * value from the next parameter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/options.h"

namespace app {
namespace {

// Validates against the program's own option lists; "" means every parameter was accepted.
std::string Validate(std::vector<std::string> parameters) {
  return ValidateOptions(CommandLine(std::move(parameters)), kShortOptions, kLongOptions);
}

TEST(ValidateOptions, ErrorTexts) {
  // Plain parameters such as a path or a playlist number pass. A bundle like "-ah" passes only
  // when every letter is a short option, so "-hx" reports "x". Names are matched case-sensitively
  // by the text before the first "=", and "--" reports an empty name.
  struct Case {
    std::vector<std::string> parameters;
    const char* error;
  } cases[] = {
      {{}, ""},
      {{"/media/disc", "00800", "--ogg=film"}, ""},
      {{"--user=a", "--pass=", "--mid=5", "--names="}, ""},  // empty values are values
      {{"-ah"}, ""},
      {{"--foo"}, "Invalid option at position 1: \"foo\""},
      {{"D:", "-x"}, "Invalid option at position 2: \"x\""},
      {{"-hx"}, "Invalid option at position 1: \"x\""},
      {{"-h:"}, "Invalid option at position 1: \":\""},
      {{"-"}, "Invalid option at position 1: \"-\""},
      {{"--"}, "Invalid option at position 1: \"\""},
      {{"-H"}, "Invalid option at position 1: \"H\""},
      {{"--Help"}, "Invalid option at position 1: \"Help\""},
      {{"--User=x"}, "Invalid option at position 1: \"User\""},
      {{"--foo=1=2"}, "Invalid option at position 1: \"foo\""},
      {{"D:", "VTS_01_0", "-1"}, "Invalid option at position 3: \"1\""},  // a negative title
      {{"D:", "VTS_01_0", "1", "--ogg"}, "Option at position 4 needs an argument : ogg"},
      {{"--help=1"}, "Option at position 1 does not allow an argument: help"},
      {{"--anleitung="}, "Option at position 1 does not allow an argument: anleitung"},
      {{"--version"}, ""},
      {{"--version=1"}, "Option at position 1 does not allow an argument: version"},
      {{"-v"}, "Invalid option at position 1: \"v\""},  // no short form
      {{"--Version"}, "Invalid option at position 1: \"Version\""},
      {{"--foo", "-x"}, "Invalid option at position 1: \"foo\""},  // first by position
      {{"x", "", "--mid"}, "Option at position 3 needs an argument : mid"},
      // The ":" that marks a value in the list is not part of any name.
      {{"--user:"}, "Invalid option at position 1: \"user:\""},
      {{"--mid:=5"}, "Invalid option at position 1: \"mid:\""},
      {{"--user=a", "--pass=b", "--mid=1", "--names:"}, "Invalid option at position 4: \"names:\""},
      {{"--help:"}, "Invalid option at position 1: \"help:\""},
      {{"--ogg::"}, "Invalid option at position 1: \"ogg::\""},
  };
  for (const auto& c : cases) {
    // An empty list has no first parameter to label the case with.
    EXPECT_EQ(Validate(c.parameters), c.error) << (c.parameters.empty() ? "" : c.parameters[0]);
  }
}

TEST(OptionLookup, NamesAndValues) {
  const CommandLine line({"-h", "--ogg=a.txt", "--title=a=b", "-ha", "--user=", "--xml"});
  EXPECT_TRUE(OptionPresent(line, 'h', "help"));
  EXPECT_TRUE(OptionPresent(line, "ogg"));
  EXPECT_EQ(OptionValue(line, "ogg"), "a.txt");
  EXPECT_EQ(OptionValue(line, "title"), "a=b");         // everything after the first "="
  EXPECT_FALSE(OptionPresent(line, 'a', "anleitung"));  // "-ha" names nothing
  EXPECT_TRUE(OptionPresent(line, "user"));
  EXPECT_EQ(OptionValue(line, "user"), "");
  EXPECT_TRUE(OptionPresent(line, "xml"));
  EXPECT_EQ(OptionValue(line, "xml"), "");  // no "=": empty value
  EXPECT_EQ(OptionValue(line, "mid"), "");  // absent
  // Only the name before "=" is compared, so the whole text "ogg=a.txt" names nothing.
  EXPECT_FALSE(OptionPresent(line, "ogg=a.txt"));
}

TEST(OptionLookup, LaterParameterWins) {
  EXPECT_EQ(OptionValue(CommandLine({"--mid=1", "--mid=2"}), "mid"), "2");
  EXPECT_TRUE(OptionPresent(CommandLine({"--help", "x"}), 'h', "help"));
  // A long name must match whole: "--helpme" is no "--help".
  EXPECT_FALSE(OptionPresent(CommandLine({"--helpme"}), 'h', "help"));
}

TEST(OptionLookup, ShortFormTakesTheNextParameterAsValue) {
  // "-ogg" takes "film" as its value, while "-mid" reads empty when the next parameter is "-5".
  const CommandLine line({"-ogg", "film", "-mid", "-5"});
  EXPECT_EQ(OptionValue(line, "ogg"), "film");
  EXPECT_EQ(OptionValue(line, "mid"), "");
}

TEST(ParameterChecks, PositionsAndMessages) {
  // A named export wants --user, --pass and --mid as parameters 4 to 6, in that order; empty
  // values are accepted.
  EXPECT_TRUE(CheckNamedExportParameters(CommandLine({"D:", "00800", "--ogg=", "--user=a", "--pass=b", "--mid="})));
  testing::internal::CaptureStdout();
  // With "--mid" and "--pass" swapped, the fifth parameter is the first wrong one; the message
  // goes to stdout with a CRLF ending and the check returns false.
  EXPECT_FALSE(CheckNamedExportParameters(CommandLine({"D:", "00800", "--ogg=", "--user=a", "--mid=5", "--pass=b"})));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "5. parameter not found or invalid.\r\n");
}

TEST(CommandLine, ParametersBeyondTheLastReadEmpty) {
  // Parameters are numbered from 1; number 0 and any number past the count read as empty rather
  // than failing.
  const CommandLine line({"a"});
  EXPECT_EQ(line.ParameterCount(), 1);
  EXPECT_EQ(line.Parameter(1), "a");
  EXPECT_EQ(line.Parameter(2), "");
  EXPECT_EQ(line.Parameter(0), "");
}

}  // namespace
}  // namespace app
