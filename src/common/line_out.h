// Where lines go one at a time: the listings hand each line as it is made, so that the
// lines before a failure are shown before it, and the database hands its wait notices.
#pragma once

#include <functional>
#include <string_view>

namespace common {

// Takes one line (without its line end): WriteLine for the console, a collector in tests.
using LineOut = std::function<void(std::string_view)>;

}  // namespace common
