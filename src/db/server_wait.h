// How long the program waits for the chapter database. No read or write waits longer than
// the silence limit (the settings' timeout), and one exchange with the server, a connect
// with its login or a statement with all its results, ends at its deadline, however the
// server trickles its bytes. The client library makes every one of its waits through
// WaitForServer, its I/O wait hook, which keeps the deadline of the exchange under way on
// the calling thread; between the library's calls the context asks Overdue.
#pragma once

#include <mysql.h>

#include <chrono>
#include <string>

namespace db {

class ServerExchange {
 public:
  enum class Ended { kNot, kSilence, kDeadline };

  // The exchange runs from here to the destructor, on this thread, at most `limit` long.
  explicit ServerExchange(std::chrono::milliseconds limit);
  ~ServerExchange();
  ServerExchange(const ServerExchange&) = delete;
  ServerExchange& operator=(const ServerExchange&) = delete;

  // What ended one of the library's waits, if one ran out.
  Ended ended() const { return ended_; }
  // True once the deadline has passed, which then ends the exchange (asked between the
  // library's calls).
  bool Overdue();
  // What the server did, for a cause line: "sent nothing for 30 s", "did not finish
  // within 60 s".
  std::string Description() const;

 private:
  friend int WaitForServer(my_socket socket, my_bool for_reading, int timeout_ms);

  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds limit_;
  Ended ended_ = Ended::kNot;
  int silence_ms_ = 0;  // the wait that ran out
  ServerExchange* outer_;
};

// The client library's I/O wait hook (MARIADB_OPT_IO_WAIT): waits for the socket as long
// as the library asks (its read, write or connect timeout), but not past the deadline of
// the exchange under way. 1 when the socket is ready; -1 when the time ran out or the
// socket failed, which every caller in the library takes for a failed wait (its connect
// on Windows takes 0 for a connection made).
int WaitForServer(my_socket socket, my_bool for_reading, int timeout_ms);

}  // namespace db
