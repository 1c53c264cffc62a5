// The message of the program's error that a call raises, for tests that expect one.
#pragma once

#include <optional>
#include <string>

#include "common/error.h"

namespace test_support {

// The text of the common::Error that `call` throws; nullopt when it returns. Compare it
// with the expected message: EXPECT_EQ(ErrorOf([&] { Read(path); }), "Stream read error").
template <typename Call>
std::optional<std::string> ErrorOf(Call&& call) {
  try {
    call();
  } catch (const common::Error& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// The cause (for standard error) of the common::Error that `call` throws; nullopt when it
// returns.
template <typename Call>
std::optional<std::string> CauseOf(Call&& call) {
  try {
    call();
  } catch (const common::Error& error) {
    return error.cause();
  }
  return std::nullopt;
}

}  // namespace test_support
