/*
 * Returns parameter n, counting from 1, or an empty string outside 1 to the count.
 */
#include "app/command_line.h"

namespace app {

std::string CommandLine::Parameter(int n) const {
  if (n < 1 || static_cast<size_t>(n) > parameters_.size()) return std::string();
  return parameters_[static_cast<size_t>(n) - 1];
}

}  // namespace app
