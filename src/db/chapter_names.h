// The editions a movie's rows in `kapitel` form (in the order version, kapnr), the chapter
// names and the language code of a movie for the disc exports with names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database_context.h"

namespace db {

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

// The UTF-8 names of the visible chapters (hidden 0) of the movie's rows in the order
// version, kapnr, up to the first row of edition 2. Entry k belongs to chapter k of a
// disc's chapter list. Database errors are raised.
std::vector<std::string> GetChapterNames(DatabaseContext& database, const std::string& movie_id);

// LanguageToCode of the movie's `sprache`; "und" when the movie has no row. Database
// errors are raised.
std::string GetMovieLanguage(DatabaseContext& database, const std::string& movie_id);

// "spa", "ita", "ger", "fre", "eng" for exactly "Spanish", "Italian", "German",
// "French", "English"; "und" for anything else.
std::string LanguageToCode(std::string_view language);

}  // namespace db
