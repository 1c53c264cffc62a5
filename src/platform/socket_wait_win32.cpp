// select rather than WSAPoll, which does not report a failed connect. A failed wait leaves
// its reason where Winsock's callers look for it (WSAGetLastError, errno).
#include <winsock2.h>

#include <cerrno>

#include "platform/socket_wait.h"

namespace platform {

int WaitForSocket(std::uintptr_t socket, bool for_reading, int timeout_ms) {
  const auto handle = static_cast<SOCKET>(socket);
  fd_set ready_set;
  fd_set error_set;
  FD_ZERO(&ready_set);
  FD_ZERO(&error_set);
  FD_SET(handle, &ready_set);
  FD_SET(handle, &error_set);
  timeval limit{};
  limit.tv_sec = timeout_ms / 1000;
  limit.tv_usec = (timeout_ms % 1000) * 1000;
  const int ready = select(0, for_reading ? &ready_set : nullptr, for_reading ? nullptr : &ready_set, &error_set,
                           timeout_ms < 0 ? nullptr : &limit);
  if (ready == 0) {
    WSASetLastError(WSAETIMEDOUT);
    errno = ETIMEDOUT;
    return 0;
  }
  if (ready == SOCKET_ERROR) return -1;
  if (FD_ISSET(handle, &error_set)) {
    // A connect that failed: the socket's own error (refused, unreachable) is the one its
    // caller reports, as Windows' own wait leaves it.
    int error = 0;
    int length = sizeof error;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error != 0) {
      WSASetLastError(error);
      errno = error;
    }
    return -1;
  }
  return 1;
}

}  // namespace platform
