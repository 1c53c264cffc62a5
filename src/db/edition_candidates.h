// The stored editions that a disc's chapter list may be: found through the index on
// chapter starts (kapitel_by_start), never by reading every movie. Each statement's
// result is bounded: at most kMostCandidates editions are compared for one chapter list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "db/database_context.h"

namespace db {

// How many editions one chapter list is compared with at most, the ones with the most
// chapters near the disc's.
inline constexpr std::size_t kMostCandidates = 50;

// One edition of a stored movie: its number and title, and its chapter starts in seconds
// in chapter order (nullopt for a stored start that is no timecode).
struct StoredEdition {
  std::string movie_id;
  std::string edition;
  std::string title;
  std::vector<std::optional<double>> starts;
};

struct EditionCandidates {
  std::vector<StoredEdition> editions;
  // More editions that could agree had chapters near the disc's than were compared.
  bool cut = false;
};

// The editions with chapters starting within `tolerance` of the disc's starts (seconds,
// ascending; starts of a second or less, which every edition has, are not looked up),
// enough of them that the edition could agree, the ones with the most first. Database
// errors are raised.
EditionCandidates FindEditionCandidates(DatabaseContext& database, const std::vector<double>& disc_starts,
                                        double tolerance);

// Every edition of one movie. Database errors are raised.
std::vector<StoredEdition> ReadMovieEditions(DatabaseContext& database, const std::string& movie_id);

}  // namespace db
