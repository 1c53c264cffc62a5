/*
 * Matches a listing mask against a name in one forward scan, going back only to the latest star
 * when a character fails; only ASCII letters are compared without regard to case.
 */
#include "io/wildcard.h"

namespace io {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesWildcard(const std::string& mask, const std::string& name) {
  // Iterative matching with one remembered star: linear in practice, never recursive.
  size_t m = 0;
  size_t n = 0;
  // npos means no star seen yet, so any mismatch fails at once.
  size_t star = std::string::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string::npos) {
      // The star takes one more name character and matching restarts after it: mask "a*c" on
      // "abbc" retries at the first "b", the second, then matches at "c".
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace io
