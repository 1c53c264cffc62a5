// A clock for the connect's waits that only its sleep moves on: a test that waits out a
// 90 s budget takes no time, and sees every wait it was given.
#pragma once

#include <chrono>
#include <vector>

#include "db/connect_retry.h"

namespace test_support {

class FakeClock {
 public:
  db::Clock Clock() {
    return {[this] { return now_; },
            [this](std::chrono::milliseconds wait) {
              waits.push_back(wait);
              now_ += wait;
            }};
  }
  std::chrono::milliseconds Spent() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - std::chrono::steady_clock::time_point{});
  }

  std::vector<std::chrono::milliseconds> waits;

 private:
  std::chrono::steady_clock::time_point now_{};
};

}  // namespace test_support
