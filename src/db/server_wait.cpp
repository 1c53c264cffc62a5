#include "db/server_wait.h"

#include <algorithm>
#include <cstdint>

#include "platform/socket_wait.h"

namespace db {

namespace {

// The exchange under way on this thread: the hook has no other way to learn it.
thread_local ServerExchange* current_exchange = nullptr;

std::string Seconds(long long milliseconds) { return std::to_string((milliseconds + 500) / 1000) + " s"; }

}  // namespace

ServerExchange::ServerExchange(std::chrono::milliseconds limit)
    : deadline_(std::chrono::steady_clock::now() + limit), limit_(limit), outer_(current_exchange) {
  current_exchange = this;
}

ServerExchange::~ServerExchange() { current_exchange = outer_; }

bool ServerExchange::Overdue() {
  if (std::chrono::steady_clock::now() < deadline_) return false;
  ended_ = Ended::kDeadline;
  return true;
}

std::string ServerExchange::Description() const {
  if (ended_ == Ended::kSilence) return "sent nothing for " + Seconds(silence_ms_);
  return "did not finish within " + Seconds(limit_.count());
}

int WaitForServer(my_socket socket, my_bool for_reading, int timeout_ms) {
  // A socket handle on Windows, a file descriptor (never negative here) elsewhere.
  const auto handle = static_cast<std::uintptr_t>(socket);
  ServerExchange* exchange = current_exchange;
  if (exchange == nullptr) return platform::WaitForSocket(handle, for_reading != 0, timeout_ms) > 0 ? 1 : -1;
  // Once a wait ran out, the exchange is over: the library's further tries on the way out
  // (its TLS layer waits once more, with its timeout in the wrong unit) fail at once and
  // leave the first figure.
  if (exchange->ended_ != ServerExchange::Ended::kNot) return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(exchange->deadline_ - std::chrono::steady_clock::now());
  const long long until_deadline = std::max<long long>(left.count(), 0);
  const bool deadline_first = timeout_ms < 0 || until_deadline < timeout_ms;
  const int wait = deadline_first ? static_cast<int>(until_deadline) : timeout_ms;
  const int ready = platform::WaitForSocket(handle, for_reading != 0, wait);
  if (ready == 0) {
    exchange->ended_ = deadline_first ? ServerExchange::Ended::kDeadline : ServerExchange::Ended::kSilence;
    exchange->silence_ms_ = timeout_ms;
  }
  return ready > 0 ? 1 : -1;
}

}  // namespace db
