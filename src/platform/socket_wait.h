// Waiting for a connected socket that the client library owns: the one wait of every
// read and write it makes with the server, so that the program decides how long that is.
#pragma once

#include <cstdint>

namespace platform {

// Waits until the socket can be read (or written), at most `timeout_ms` milliseconds
// (negative: no limit). 1 when it can, 0 when the time ran out (errno then says so),
// -1 on an error of the socket.
int WaitForSocket(std::uintptr_t socket, bool for_reading, int timeout_ms);

}  // namespace platform
