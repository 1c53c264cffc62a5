// Wildcard patterns of folder listings, matched as the platforms' own searches do.
#pragma once

#include <string>

namespace io {

// True when `name` matches `mask` ("*" any run of characters, "?" any one), ASCII
// letters compared without regard to case.
bool MatchesWildcard(const std::string& mask, const std::string& name);

}  // namespace io
