// The check of a movie number typed on the command line, made before any database work.
#pragma once

#include <string>

namespace db {

// True when the movie number converts to an integer greater than 0; otherwise prints
// "The movie_id must be an integer and greater than 0.".
bool CheckMovieId(const std::string& movie_id);

}  // namespace db
