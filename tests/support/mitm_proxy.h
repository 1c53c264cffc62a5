// A man in the middle between a client and a real MariaDB server, as someone on the
// network path would be: it listens on 127.0.0.1 and passes one connection on to the
// server's TCP port. Two kinds of attack:
// - stripping TLS: the server's greeting goes on with the TLS capability cleared, so a
//   client that does not insist on TLS carries on in clear; everything is relayed as it is;
// - terminating TLS: the greeting goes on unchanged; when the client asks for TLS the
//   proxy answers the handshake itself with its own certificate, opens TLS to the server
//   on its own and relays between the two sessions, reading everything in between.
// It keeps every byte of the client's that it could read: what came in clear and what
// came out of its own TLS session with the client.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace test_support {

class MitmProxy {
 public:
  enum class Attack { kStripTls, kTerminateTls };

  // `certificate_folder` holds the proxy's own cert.pem and key.pem (for kTerminateTls).
  MitmProxy(Attack attack, std::string server_port, std::string certificate_folder = "");
  ~MitmProxy();
  MitmProxy(const MitmProxy&) = delete;
  MitmProxy& operator=(const MitmProxy&) = delete;

  // The port on 127.0.0.1 that the client is to connect to.
  const std::string& port() const { return port_; }

  // After the connection is over (the client hung up, or 30 s at most): the client's
  // bytes that the proxy could read, and whether the TLS handshake between the client
  // and the proxy was completed (a client may still check the certificate afterwards).
  std::string ReadableClientBytes();
  bool ClientTlsEstablished();

 private:
  void Serve();
  void Join();

  Attack attack_;
  std::string server_port_;
  std::string certificate_folder_;
  int listener_ = -1;
  std::string port_;
  std::string readable_;
  bool client_tls_established_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace test_support
