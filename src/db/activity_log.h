// The activity log of the exports: one row in `logs` per file written.
#pragma once

#include <string>

namespace db {

// Inserts one row into `logs` (CurrentUserId, the local date "yyyy-mm-dd", the local
// long time, the text) and commits it. Database errors are raised.
void WriteLogEntry(const std::string& log_text);

}  // namespace db
