/*
 * Validates a typed movie number before database work: only text converting to a positive integer
 * passes.
 */
#include "db/movie_id.h"

#include "common/console.h"
#include "common/integer.h"

namespace db {

bool CheckMovieId(const std::string& movie_id) {
  if (common::ToIntegerOr(movie_id, 0) > 0) return true;
  common::WriteLine("The movie_id must be an integer and greater than 0.");
  return false;
}

}  // namespace db
