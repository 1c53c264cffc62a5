/*
 * Builds the one-line causes that are printed when a command line does nothing. Each function
 * returns the first case that fits, checked in a fixed order, and quotes parameters through Shown
 * so that a password never appears. The example disc path in the forms suits the system's path
 * separator, and the parameter counts named match the forms that disc mode accepts.
 */
#include "app/command_forms.h"

#include "app/options.h"
#include "common/text.h"
#include "platform/files.h"

namespace app {

namespace {

using common::StartsWith;

// A disc as the examples give it on this system.
std::string ExampleDisc() { return platform::kPathSeparator == '/' ? "/media/disc" : "D:"; }

// A parameter as a cause line may show it: never the value of "--pass=".
std::string Shown(const std::string& parameter) {
  // Only the option name stays visible: "--pass=secret" is shown as "--pass=...", in any position.
  if (StartsWith(parameter, "--pass=")) return "--pass=...";
  return common::SystemToUtf8(parameter);
}

// For position 4 holding "--xml" this gives: parameter 4 "--xml", with the quotes.
std::string NthParameter(const CommandLine& command_line, int position) {
  return "parameter " + std::to_string(position) + " \"" + Shown(command_line.Parameter(position)) + "\"";
}

constexpr const char* kAccount = "--user=NAME --pass=PASSWORD --mid=N";
constexpr const char* kDatabaseForm =
    "tessellaPilotCLI --user=NAME --pass=PASSWORD, then --mid=N, --range=N or --title=TEXT";

// Puts every form of one disc kind on one line, joined by " | ", from the bare disc up to the
// named export with its three database options.
std::string DiscForms(bool dvd) {
  const std::string disc = "tessellaPilotCLI " + ExampleDisc();
  if (dvd) {
    return disc + " | " + disc + " VTS_01_0 | " + disc + " VTS_01_0 TITLE | " + disc +
           " VTS_01_0 TITLE --ogg=NAME (or --xml=NAME) | " + disc + " VTS_01_0 TITLE --ogg=NAME " + kAccount;
  }
  return disc + " | " + disc + " 00800 | " + disc + " 00800 --ogg=NAME (or --xml=NAME) | " + disc +
         " 00800 --ogg=NAME " + kAccount;
}

}  // namespace

std::string ExplainNoDiscPath(const CommandLine& command_line) {
  if (command_line.ParameterCount() == 0) {
    return "no parameters: give a disc (tessellaPilotCLI " + ExampleDisc() + ") or a login (" + kDatabaseForm +
           "); tessellaPilotCLI -h shows the help";
  }
  const std::string first = command_line.Parameter(1);
  if (first.empty()) return "parameter 1 is empty: give the disc first (tessellaPilotCLI " + ExampleDisc() + ")";
  // An option stands in first place. Only the text up to and including the first "=" is shown, so
  // "--mid=5" appears as "--mid=" and its value is left out.
  if (StartsWith(first, "--")) {
    return "parameter 1 is " + Shown(first.substr(0, first.find('=') + 1)) + ", but database mode begins with " +
           "--user=: " + kDatabaseForm + "; a disc is given first";
  }
  const std::string absolute = common::SystemToUtf8(platform::AbsolutePath(first));
  const std::string shown = "\"" + common::SystemToUtf8(first) + "\"";
  // With "/" as separator, a path that gets this far is taken as relative, so its absolute form is
  // offered. Elsewhere, an absolute form without a drive letter gets the network-share hint.
  if (platform::kPathSeparator == '/') {
    return "the disc path " + shown + " is not absolute: give \"" + absolute + "\"";
  }
  if (!platform::IsDrivePath(absolute)) {
    return "the disc path " + shown + " is on no drive: give the share a drive letter (net use) and that drive's path";
  }
  return "the disc path " + shown + " is no drive path: give \"" + absolute + "\"";
}

std::string ExplainUnknownForm(bool dvd, const CommandLine& command_line) {
  const int count = command_line.ParameterCount();
  // This check comes first: when both export options are given, this cause is shown whatever the
  // parameter count.
  if (OptionPresent(command_line, "ogg") && OptionPresent(command_line, "xml")) {
    return "give one export option, --ogg=NAME or --xml=NAME, not both";
  }
  // Any one of the three database options makes the cause about an incomplete named export rather
  // than about the count.
  const bool account =
      OptionPresent(command_line, "user") || OptionPresent(command_line, "pass") || OptionPresent(command_line, "mid");
  if (account) {
    return std::string("names from the chapter database need all of ") + kAccount +
           " after the export option: " + DiscForms(dvd);
  }
  return std::string(dvd ? "a DVD" : "a Blu-ray") + " takes " + (dvd ? "1, 2, 3, 4 or 7" : "1, 2, 3 or 6") +
         " parameters, not " + std::to_string(count) + ": " + DiscForms(dvd);
}

std::string ExplainExportChoice(const CommandLine& command_line, int position) {
  std::string cause = NthParameter(command_line, position) + " is no export of a disc: give --ogg=NAME or --xml=NAME";
  // A "--names=" parameter gets an extra hint, because that export exists only in database mode.
  if (StartsWith(command_line.Parameter(position), "--names=")) cause += " (--names= is for database mode)";
  return cause;
}

// This always names parameter 4, the export position of database mode.
std::string ExplainMovieRequest(const CommandLine& command_line) {
  return NthParameter(command_line, 4) +
         " is no export of a movie: give --ogg=NAME, --xml=NAME or --names=NAME, or nothing for the movie's "
         "information";
}

}  // namespace app
