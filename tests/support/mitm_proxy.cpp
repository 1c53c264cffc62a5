#include "support/mitm_proxy.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

#include "support/loopback.h"

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// The capability bit by which a server offers TLS, and a client asks for it.
constexpr unsigned kClientSsl = 0x0800;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using Ssl = std::unique_ptr<SSL, SslFree>;
using SslContext = std::unique_ptr<SSL_CTX, SslFree>;

// Reads exactly `count` bytes from a blocking socket; false on its end or after 10 s.
bool ReadExactly(int fd, std::string& out, size_t count) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (count > 0 && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, count < sizeof buffer ? count : sizeof buffer);
    if (n <= 0) return false;
    out.append(buffer, static_cast<size_t>(n));
    count -= static_cast<size_t>(n);
  }
  return count == 0;
}

// One packet of the client/server protocol: 3 bytes length, 1 byte sequence, payload.
bool ReadPacket(int fd, std::string& packet) {
  packet.clear();
  if (!ReadExactly(fd, packet, 4)) return false;
  const size_t length = static_cast<unsigned char>(packet[0]) |
                        static_cast<size_t>(static_cast<unsigned char>(packet[1])) << 8 |
                        static_cast<size_t>(static_cast<unsigned char>(packet[2])) << 16;
  return ReadExactly(fd, packet, length);
}

// The offset of the low capability bytes in a greeting packet (protocol 10): after the
// packet header, the protocol version, the server version text, the connection id, the
// first 8 bytes of the scramble and a filler byte.
size_t GreetingCapabilityOffset(const std::string& packet) {
  const size_t version_end = packet.find('\0', 5);
  if (version_end == std::string::npos || version_end + 15 > packet.size()) {
    throw std::runtime_error("proxy: no server greeting");
  }
  return version_end + 1 + 4 + 8 + 1;
}

// One end of the relay: a socket, with a TLS session on it or none.
struct End {
  int fd;
  SSL* ssl;
};

enum class Moved { kNothing, kSome, kClosed };

// Moves what `from` has ready to `to`; the bytes read are added to `seen` when given.
Moved Transfer(End from, End to, std::string* seen) {
  char buffer[16384];
  int n = 0;
  if (from.ssl != nullptr) {
    n = SSL_read(from.ssl, buffer, sizeof buffer);
    if (n <= 0) {
      const int error = SSL_get_error(from.ssl, n);
      return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? Moved::kNothing : Moved::kClosed;
    }
  } else {
    const ssize_t got = read(from.fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Moved::kNothing;
    if (got <= 0) return Moved::kClosed;
    n = static_cast<int>(got);
  }
  if (seen != nullptr) seen->append(buffer, static_cast<size_t>(n));
  if (to.ssl == nullptr)
    return WriteAll(to.fd, std::string_view(buffer, static_cast<size_t>(n))) ? Moved::kSome : Moved::kClosed;
  int offset = 0;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (offset < n && Clock::now() < end) {
    const int written = SSL_write(to.ssl, buffer + offset, n - offset);
    if (written > 0) {
      offset += written;
      continue;
    }
    const int error = SSL_get_error(to.ssl, written);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return Moved::kClosed;
    pollfd p{to.fd, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    poll(&p, 1, 100);
  }
  return offset == n ? Moved::kSome : Moved::kClosed;
}

// Relays both ways until one side hangs up, `stop` is set or the deadline passes.
void Relay(End client, End server, std::string& seen, const std::atomic<bool>& stop, Clock::time_point deadline) {
  for (int fd : {client.fd, server.fd}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (!stop && Clock::now() < deadline) {
    pollfd p[2] = {{client.fd, POLLIN, 0}, {server.fd, POLLIN, 0}};
    poll(p, 2, 100);
    for (;;) {
      const Moved up = Transfer(client, server, &seen);
      const Moved down = Transfer(server, client, nullptr);
      if (up == Moved::kClosed || down == Moved::kClosed) return;
      if (up == Moved::kNothing && down == Moved::kNothing) break;
    }
  }
}

}  // namespace

MitmProxy::MitmProxy(Attack attack, std::string server_port, std::string certificate_folder)
    : attack_(attack), server_port_(std::move(server_port)), certificate_folder_(std::move(certificate_folder)) {
  Listener listener = ListenOnLoopback(4);
  listener_ = listener.fd;
  port_ = std::move(listener.port);
  thread_ = std::thread([this] { Serve(); });
}

MitmProxy::~MitmProxy() {
  stop_ = true;
  Join();
  close(listener_);
}

void MitmProxy::Join() {
  if (thread_.joinable()) thread_.join();
}

std::string MitmProxy::ReadableClientBytes() {
  Join();
  return readable_;
}

bool MitmProxy::ClientTlsEstablished() {
  Join();
  return client_tls_established_;
}

void MitmProxy::Serve() {
  IgnoreBrokenPipesInThisThread();
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  pollfd p{listener_, POLLIN, 0};
  while (!stop_ && poll(&p, 1, 100) == 0) {
    if (Clock::now() > deadline) return;
  }
  if (stop_) return;
  const FdCloser client{accept(listener_, nullptr, nullptr)};
  const FdCloser server{ConnectToLoopback(server_port_)};
  if (client.fd < 0 || server.fd < 0) return;
  // Handshakes in blocking mode, each bounded.
  const timeval timeout{5, 0};
  for (int fd : {client.fd, server.fd}) {
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  }
  std::string greeting;
  if (!ReadPacket(server.fd, greeting)) return;
  if (attack_ == Attack::kStripTls) {
    const size_t capabilities_high_byte = GreetingCapabilityOffset(greeting) + 1;
    const auto high_byte = static_cast<unsigned char>(greeting[capabilities_high_byte]);
    greeting[capabilities_high_byte] = static_cast<char>(high_byte & ~(kClientSsl >> 8));
    if (!WriteAll(client.fd, greeting)) return;
    Relay({client.fd, nullptr}, {server.fd, nullptr}, readable_, stop_, deadline);
    return;
  }
  // Terminating TLS: the client's first answer tells whether it asks for TLS (a short
  // request of 32 bytes with the TLS capability) or sends its login in clear.
  std::string request;
  if (!WriteAll(client.fd, greeting) || !ReadPacket(client.fd, request)) return;
  readable_ += request;
  if (!WriteAll(server.fd, request)) return;
  const bool asks_for_tls =
      request.size() == 4 + 32 && (static_cast<unsigned char>(request[5]) & (kClientSsl >> 8)) != 0;
  if (!asks_for_tls) {
    Relay({client.fd, nullptr}, {server.fd, nullptr}, readable_, stop_, deadline);
    return;
  }
  const SslContext to_server_context(SSL_CTX_new(TLS_client_method()));
  const SslContext to_client_context(SSL_CTX_new(TLS_server_method()));
  if (!to_server_context || !to_client_context) return;
  SSL_CTX_set_verify(to_server_context.get(), SSL_VERIFY_NONE, nullptr);
  if (SSL_CTX_use_certificate_chain_file(to_client_context.get(), (certificate_folder_ + "/cert.pem").c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(to_client_context.get(), (certificate_folder_ + "/key.pem").c_str(),
                                  SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("proxy: cannot load its certificate from " + certificate_folder_);
  }
  const Ssl to_server(SSL_new(to_server_context.get()));
  const Ssl to_client(SSL_new(to_client_context.get()));
  SSL_set_fd(to_server.get(), server.fd);
  SSL_set_fd(to_client.get(), client.fd);
  if (SSL_connect(to_server.get()) != 1) return;
  if (SSL_accept(to_client.get()) != 1) {
    ERR_clear_error();
    return;
  }
  client_tls_established_ = true;
  Relay({client.fd, to_client.get()}, {server.fd, to_server.get()}, readable_, stop_, deadline);
}

}  // namespace test_support
