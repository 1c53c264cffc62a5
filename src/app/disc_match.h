// Which movie is this disc: each chapter list of a disc (each playlist the Blu-ray listing
// shows, in its order, or each title of each DVD title set) is matched against the stored
// editions of the chapter database, and the agreeing ones are named, best first:
//   00800: fid=1 edition 1 "The Tessellated Journey" 24/24 chapters, largest gap 0.004 s
//   VTS_01_0 title 1: no match
// Nothing is written and nothing is logged.
#pragma once

#include <string>

#include "db/database_context.h"
#include "exports/chapter_exports.h"

namespace app {

// "--user=... --pass=... --match=DISC": reads the disc (any disc path of disc mode), logs
// in, and prints one line per agreeing edition, or "<list>: no match". A disc path that
// holds no disc gives "No Bluray or DVD structure detected!" with its cause; a chapter list
// that cannot be read is named on standard error and left out.
void RunDiscMatch(db::DatabaseContext& database, const exports::Credentials& credentials, const std::string& disc_path);

}  // namespace app
