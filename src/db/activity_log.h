// The activity log of the exports: one row in `logs` per file written.
#pragma once

#include <string>
#include <string_view>

namespace db {

// Inserts one row into `logs` (CurrentUserId, the local date "yyyy-mm-dd", the local
// long time, the text "fid=<movie number>:down>CLI:<form>") and commits it. The form is
// "ogg", "xml", "names", "DVD>ogg", "BD>xml" and the like. Database errors are raised.
void LogMovieExport(const std::string& movie_id, std::string_view form);

}  // namespace db
