// TCP sockets on 127.0.0.1 for the tests' stand-ins on the network path (the man in the
// middle, the cutting relay): a listener on a free port, and a connection to a port.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

struct Listener {
  int fd = -1;
  std::string port;  // the port the kernel chose, as text
};

// A listening socket on 127.0.0.1 and a free port; throws std::runtime_error when none.
Listener ListenOnLoopback(int backlog);

// A socket connected to `port` on 127.0.0.1, or -1.
int ConnectToLoopback(const std::string& port);

// Writes all of `bytes` to a socket, blocking or not (waiting while it is full); false
// when the peer is gone.
bool WriteAll(int fd, std::string_view bytes);

// Blocks SIGPIPE in the calling thread: a peer that hangs up makes the thread's next write
// fail with EPIPE instead of a signal that would end the whole test program.
void IgnoreBrokenPipesInThisThread();

}  // namespace test_support
