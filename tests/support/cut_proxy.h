// A relay on 127.0.0.1 in front of a server's TCP port that fails at a chosen point, as a
// failing network or a restarted server would. It counts the chunks it passes on (each
// read from either side, in the order they arrive, TLS records as they come), and after
// the N-th it fails in one of three ways (CutProxy::Failure). With N = 0 it fails never,
// and the count tells how many chunks a whole run takes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class CutProxy {
 public:
  enum class Failure {
    // Right after passing on the N-th chunk of all, both ends of the connection that
    // carried it are closed; every other connection is passed on whole.
    kOneCut,
    // Each connection is closed right after passing on its own N-th chunk, as a line that
    // breaks again whenever it is used.
    kEveryConnectionCut,
    // Once N chunks of all have passed, nothing more is passed on either way, on any
    // connection, present or new, and every connection stays open until the proxy ends:
    // a server that has gone silent.
    kBlackHole,
  };

  CutProxy(std::string server_port, int cut_after, Failure failure = Failure::kOneCut);
  ~CutProxy();
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  // The port on 127.0.0.1 that the client is to connect to.
  const std::string& port() const { return port_; }

  // The chunks passed on so far, whether the failure came (a cut made, the silence
  // begun), and the connections taken.
  int Chunks() const { return chunks_; }
  bool Cut() const { return cut_; }
  int Connections() const { return connections_; }

 private:
  void Accept();
  void Relay(int client, int server);
  // Whether a chunk just read may be passed on: in the black hole, none after the N-th.
  bool MayPass();
  // Counts a chunk passed on as the `own`-th of its connection; true when the connection
  // is to be cut after it.
  bool CountChunk(int own);
  bool Silent() const { return failure_ == Failure::kBlackHole && cut_; }

  std::string server_port_;
  int cut_after_;
  Failure failure_;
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
