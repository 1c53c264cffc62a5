// The command forms a user can type, for the lines that say why a command line did
// nothing: no disc named, a parameter count that no form of the disc takes, an export
// option that names no export. Each text is one line for standard error.
#pragma once

#include <string>

#include "app/command_line.h"

namespace app {

// Parameter 1 names no disc (and no help or database mode was asked for): no parameters,
// an option in its place, or a path that is not a drive path, with the path to give.
std::string ExplainNoDiscPath(const CommandLine& command_line);

// A disc (`dvd`, else a Blu-ray) with a parameter count that no form takes: the forms
// that exist, or what the export options lack.
std::string ExplainUnknownForm(bool dvd, const CommandLine& command_line);

// The parameter at `position` of a disc export is neither "--ogg=" nor "--xml=".
std::string ExplainExportChoice(const CommandLine& command_line, int position);

// Database mode: parameter 4 names no export of a movie.
std::string ExplainMovieRequest(const CommandLine& command_line);

}  // namespace app
