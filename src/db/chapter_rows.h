// A movie's rows in `kapitel`, in the order version, kapnr, and the editions they form.
#pragma once

#include <cstdint>
#include <string>

#include "db/database_context.h"

namespace db {

// Runs "SELECT <columns> FROM kapitel WHERE k_fid=<movie> ORDER BY version,kapnr;" on the
// context's query and returns it. Database errors are raised.
Query& QueryChapterRows(const std::string& columns, const std::string& movie_id);

// Counts editions while a movie's rows are walked in order: a row begins an edition when
// its version exceeds the number of editions begun so far.
class EditionCounter {
 public:
  // True when a row of this version begins an edition; that edition is then counted.
  bool Begins(std::int32_t version) {
    if (version <= count_) return false;
    ++count_;
    return true;
  }
  std::int32_t count() const { return count_; }

 private:
  std::int32_t count_ = 0;
};

}  // namespace db
