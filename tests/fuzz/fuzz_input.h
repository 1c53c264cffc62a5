// Helpers shared by the fuzz targets: the input cut into pieces, and the checks that
// stop a run with a message when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The input cut at every zero byte, at most `limit` pieces (the rest stays in the last).
inline std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && pieces.size() < limit) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  return pieces;
}

// Ends the run as a crash, so the fuzzer keeps the input that broke the property.
[[noreturn]] inline void Fail(std::string_view what, std::string_view detail) {
  const std::string line = "property broken: " + std::string(what) + ": [" + std::string(detail) + "]\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::abort();
}

inline void Check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) Fail(what, detail);
}

}  // namespace fuzz
