// A relay on 127.0.0.1 in front of a server's TCP port that cuts the line once, at a
// chosen point, as a failing network or a restarted server would. It counts the chunks
// it passes on (each read from either side, in the order they arrive, TLS records as
// they come), and right after passing on the N-th it closes both ends of the connection
// that carried it. Every connection after the cut is passed on whole. With N = 0 it cuts
// nothing, and the count tells how many chunks a whole run takes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class CutProxy {
 public:
  CutProxy(std::string server_port, int cut_after);
  ~CutProxy();
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  // The port on 127.0.0.1 that the client is to connect to.
  const std::string& port() const { return port_; }

  // The chunks passed on so far, whether the cut was made, and the connections taken.
  int Chunks() const { return chunks_; }
  bool Cut() const { return cut_; }
  int Connections() const { return connections_; }

 private:
  void Accept();
  void Relay(int client, int server);
  // Counts one chunk passed on; true when it is the one to cut after.
  bool CountChunk();

  std::string server_port_;
  int cut_after_;
  int listener_ = -1;
  std::string port_;
  std::atomic<int> chunks_{0};
  std::atomic<bool> cut_{false};
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::mutex relays_mutex_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

}  // namespace test_support
