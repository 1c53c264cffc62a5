/*
 * Opens TCP sockets on 127.0.0.1. ListenOnLoopback binds port 0 so the kernel picks a free port,
 * then reads that port back as text for ConnectToLoopback to reach. WriteAll loops until every
 * byte is out, and IgnoreBrokenPipesInThisThread turns a vanished peer into a write error for the
 * calling thread only.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <stdexcept>

namespace test_support {

namespace {

// Both fields are stored in network byte order; port 0 asks bind for any free port.
sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

Listener ListenOnLoopback(int backlog) {
  Listener listener{socket(AF_INET, SOCK_STREAM, 0), ""};
  sockaddr_in address = LoopbackAddress(0);
  if (listener.fd < 0 || bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.fd, backlog) != 0) {
    if (listener.fd >= 0) close(listener.fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  // Reading the bound address back is how the port chosen for 0 becomes known, e.g. 40123, which
  // is then kept as "40123".
  socklen_t length = sizeof address;
  getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length);
  listener.port = std::to_string(ntohs(address.sin_port));
  return listener;
}

int ConnectToLoopback(const std::string& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = LoopbackAddress(static_cast<std::uint16_t>(std::stoi(port)));
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    // EAGAIN on a nonblocking socket or an interrupted call waits up to 100 ms for room and
    // retries; a write of zero bytes counts as failure.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void IgnoreBrokenPipesInThisThread() {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
}

}  // namespace test_support
