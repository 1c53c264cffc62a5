#include "support/cut_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "support/loopback.h"

namespace test_support {

CutProxy::CutProxy(std::string server_port, int cut_after)
    : server_port_(std::move(server_port)), cut_after_(cut_after) {
  Listener listener = ListenOnLoopback(16);
  listener_ = listener.fd;
  port_ = std::move(listener.port);
  acceptor_ = std::thread([this] { Accept(); });
}

CutProxy::~CutProxy() {
  stop_ = true;
  acceptor_.join();
  for (std::thread& relay : relays_) relay.join();
  close(listener_);
}

void CutProxy::Accept() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ConnectToLoopback(server_port_);
    if (server < 0) {
      close(client);
      continue;
    }
    ++connections_;
    const std::lock_guard lock(relays_mutex_);
    relays_.emplace_back([this, client, server] { Relay(client, server); });
  }
}

bool CutProxy::CountChunk() { return ++chunks_ == cut_after_; }

// Passes bytes both ways until either side hangs up, the cut is made or the proxy ends.
void CutProxy::Relay(int client, int server) {
  IgnoreBrokenPipesInThisThread();
  bool open = true;
  while (open && !stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(p, 2, 50) <= 0) continue;
    for (int side = 0; side < 2 && open; ++side) {
      if (p[side].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(p[side].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      open = n > 0 && WriteAll(p[1 - side].fd, std::string_view(buffer, static_cast<size_t>(n)));
      if (open && CountChunk()) {
        cut_ = true;
        open = false;
      }
    }
  }
  for (int fd : {client, server}) {
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
}

}  // namespace test_support
