/*
 * Waits on one socket with poll, starting the wait over whenever a signal interrupts it.
 */
#include <poll.h>

#include <cerrno>

#include "platform/socket_wait.h"

namespace platform {

int WaitForSocket(std::uintptr_t socket, bool for_reading, int timeout_ms) {
  struct pollfd entry {};
  entry.fd = static_cast<int>(socket);
  entry.events = for_reading ? POLLIN : POLLOUT;
  int ready = 0;
  do {
    ready = poll(&entry, 1, timeout_ms < 0 ? -1 : timeout_ms);
  } while (ready < 0 && errno == EINTR);
  // poll sets no errno on a timeout, so ETIMEDOUT is set here for the caller to report.
  if (ready == 0) errno = ETIMEDOUT;
  return ready > 0 ? 1 : ready;
}

}  // namespace platform
