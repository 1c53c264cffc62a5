#include "support/cut_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <utility>

#include "support/loopback.h"

namespace test_support {

CutProxy::CutProxy(std::string server_port, int cut_after, Failure failure)
    : server_port_(std::move(server_port)), cut_after_(cut_after), failure_(failure) {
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
    // A connection that comes into the silence is held alone: the server never hears of it.
    const bool silent = Silent();
    const int server = silent ? -1 : ConnectToLoopback(server_port_);
    if (server < 0 && !silent) {
      close(client);
      continue;
    }
    ++connections_;
    const std::lock_guard lock(relays_mutex_);
    relays_.emplace_back([this, client, server] { Relay(client, server); });
  }
}

bool CutProxy::MayPass() {
  if (failure_ != Failure::kBlackHole) return true;
  // The count decides, so that of chunks read at once on two connections only one can be
  // the N-th.
  int passed = chunks_;
  do {
    if (cut_after_ > 0 && passed >= cut_after_) return false;
  } while (!chunks_.compare_exchange_weak(passed, passed + 1));
  if (passed + 1 == cut_after_) cut_ = true;
  return true;
}

bool CutProxy::CountChunk(int own) {
  switch (failure_) {
    case Failure::kOneCut:
      return ++chunks_ == cut_after_;
    case Failure::kEveryConnectionCut:
      ++chunks_;
      return own == cut_after_;
    case Failure::kBlackHole:
      break;  // counted before it passed (MayPass)
  }
  return false;
}

// Passes bytes both ways until either side hangs up, the connection is cut or the proxy
// ends. In the silence of the black hole a connection is held instead: from then on
// nothing of it is read, passed on or closed (not even a hang-up) until the proxy ends.
void CutProxy::Relay(int client, int server) {
  IgnoreBrokenPipesInThisThread();
  bool open = true;
  int own_chunks = 0;
  while (open && !stop_) {
    if (server < 0 || Silent()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(p, 2, 50) <= 0) continue;
    for (int side = 0; side < 2 && open; ++side) {
      if (p[side].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(p[side].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Read into the silence: swallowed, and the connection held.
      if (Silent() || (n > 0 && !MayPass())) break;
      open = n > 0 && WriteAll(p[1 - side].fd, std::string_view(buffer, static_cast<size_t>(n)));
      if (open && CountChunk(++own_chunks)) {
        cut_ = true;
        open = false;
      }
    }
  }
  for (int fd : {client, server}) {
    if (fd < 0) continue;
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
}

}  // namespace test_support
