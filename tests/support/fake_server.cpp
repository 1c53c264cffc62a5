#include "support/fake_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "support/loopback.h"

namespace test_support {

namespace {

// Capability flags of the greeting (mysql_com.h). Neither CLIENT_SSL nor
// CLIENT_DEPRECATE_EOF: no TLS, and results end with EOF packets.
constexpr std::uint32_t kClientLongPassword = 0x1;
constexpr std::uint32_t kClientLongFlag = 0x4;
constexpr std::uint32_t kClientConnectWithDb = 0x8;
constexpr std::uint32_t kClientProtocol41 = 0x200;
constexpr std::uint32_t kClientTransactions = 0x2000;
constexpr std::uint32_t kClientSecureConnection = 0x8000;
constexpr std::uint32_t kClientMultiResults = 0x20000;
constexpr std::uint32_t kClientPluginAuth = 0x80000;
constexpr std::uint32_t kCapabilities = kClientLongPassword | kClientLongFlag | kClientConnectWithDb |
                                        kClientProtocol41 | kClientTransactions | kClientSecureConnection |
                                        kClientMultiResults | kClientPluginAuth;

// Server status flags.
constexpr std::uint16_t kStatusAutocommit = 0x0002;
constexpr std::uint16_t kStatusMoreResultsExist = 0x0008;

constexpr char kUtf8mb4GeneralCi = 45;
constexpr char kTypeVarString = static_cast<char>(0xFD);
constexpr std::string_view kScramble = "fake-scramble-20byte";  // 20 bytes, none of them NUL

// Commands (the first byte of a client's packet).
constexpr char kComQuit = 0x01;
constexpr char kComQuery = 0x03;

// A packet's payload travels in parts of at most this many bytes, each with a header.
constexpr std::size_t kMostPartBytes = 0xFFFFFF;
// What is gathered before it is sent: a row of megabytes goes out in pieces.
constexpr std::size_t kSendChunk = 65536;

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A length-encoded integer: one byte below 251, else a marker and 2, 3 or 8 bytes.
std::string LengthEncoded(std::uint64_t value) {
  std::string out;
  if (value < 251) {
    out += static_cast<char>(value);
  } else if (value < (1U << 16)) {
    out += static_cast<char>(0xFC);
    PutLittleEndian(out, value, 2);
  } else if (value < (1U << 24)) {
    out += static_cast<char>(0xFD);
    PutLittleEndian(out, value, 3);
  } else {
    out += static_cast<char>(0xFE);
    PutLittleEndian(out, value, 8);
  }
  return out;
}

std::string LengthEncodedText(std::string_view text) { return LengthEncoded(text.size()).append(text); }

// Initial handshake, protocol 10:
// 1 protocol version  NUL-ended server version  4 connection id  8 scramble, part 1
// 1 filler  2 capabilities, low  1 character set  2 status  2 capabilities, high
// 1 scramble length (21)  10 reserved  13 scramble, part 2 (12 and a NUL)
// NUL-ended authentication plugin name
std::string Greeting(int connection) {
  std::string packet(1, '\x0a');
  packet.append("10.11.99-fake").append(1, '\0');
  PutLittleEndian(packet, static_cast<std::uint32_t>(connection), 4);
  packet.append(kScramble.substr(0, 8)).append(1, '\0');
  PutLittleEndian(packet, kCapabilities & 0xFFFF, 2);
  packet += kUtf8mb4GeneralCi;
  PutLittleEndian(packet, kStatusAutocommit, 2);
  PutLittleEndian(packet, kCapabilities >> 16, 2);
  packet += static_cast<char>(kScramble.size() + 1);
  packet.append(10, '\0');
  packet.append(kScramble.substr(8)).append(1, '\0');
  packet.append("mysql_native_password").append(1, '\0');
  return packet;
}

// 0xFE, NUL-ended plugin name, the plugin's data (a scramble and a NUL).
std::string AuthSwitchRequest(const std::string& plugin) {
  return std::string(1, '\xfe').append(plugin).append(1, '\0').append(kScramble).append(1, '\0');
}

// 0x00, affected rows, last insert id (both length-encoded), 2 status, 2 warnings.
std::string OkPacket(unsigned long long affected_rows, unsigned long long insert_id) {
  std::string packet(1, '\0');
  packet += LengthEncoded(affected_rows);
  packet += LengthEncoded(insert_id);
  PutLittleEndian(packet, kStatusAutocommit, 2);
  PutLittleEndian(packet, 0, 2);
  return packet;
}

// 0xFF, 2 error number, '#' and 5 SQL state, the message.
std::string ErrorPacket(unsigned error_number, const std::string& message) {
  std::string packet(1, '\xff');
  PutLittleEndian(packet, error_number, 2);
  return packet.append("#HY000").append(message);
}

// 0xFE, 2 warnings, 2 status.
std::string EofPacket(std::uint16_t status) {
  std::string packet(1, '\xfe');
  PutLittleEndian(packet, 0, 2);
  PutLittleEndian(packet, status, 2);
  return packet;
}

// Column definition (protocol 4.1): catalog "def", schema, table, original table, name,
// original name (length-encoded texts), 0x0c, 2 character set, 4 column length, 1 type,
// 2 flags, 1 decimals, 2 filler.
std::string ColumnDefinition(const std::string& name) {
  std::string packet = LengthEncodedText("def") + LengthEncodedText("tessella") + LengthEncodedText("fake") +
                       LengthEncodedText("fake") + LengthEncodedText(name) + LengthEncodedText(name);
  packet += '\x0c';
  PutLittleEndian(packet, static_cast<unsigned char>(kUtf8mb4GeneralCi), 2);
  PutLittleEndian(packet, 1020, 4);
  packet += kTypeVarString;
  packet.append(5, '\0');
  return packet;
}

// A client's socket (non-blocking) as a connection's thread uses it. Every wait also
// watches the server's stop signal, so that no thread outlives the server; a client that
// leaves ends the wait too. In trickle mode each byte sent is followed by a second's pause.
class Wire {
 public:
  Wire(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}

  void set_trickle(bool trickle) { trickle_ = trickle; }

  // Sends all of `bytes`; false when the client left or the server ends.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t piece = trickle_ ? 1 : bytes.size();
      const ssize_t n = send(fd_, bytes.data(), piece, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (Wait(POLLOUT, -1) != Event::kReady) return false;
        continue;
      }
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
      // The pause ends early only when the server ends or the client leaves.
      if (trickle_ && Wait(POLLRDHUP, 1000) != Event::kTimeout) return false;
    }
    return true;
  }

  // Reads exactly `size` bytes; false when the client left or the server ends.
  bool Receive(char* into, std::size_t size) {
    while (size > 0) {
      const ssize_t n = read(fd_, into, size);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (Wait(POLLIN, -1) != Event::kReady) return false;
        continue;
      }
      if (n <= 0) return false;
      into += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Says nothing until the client leaves or the server ends; what the client sends
  // meanwhile is dropped.
  void StaySilent() {
    char buffer[4096];
    while (Wait(POLLIN, -1) == Event::kReady) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }

 private:
  enum class Event { kReady, kTimeout, kEnd };

  // Waits for `events` on the socket for at most `timeout_ms` (-1: without end). kEnd
  // when the server ends, or when the client hung up while the wait was not for reading.
  Event Wait(short events, int timeout_ms) {
    for (;;) {
      pollfd p[2] = {{fd_, events, 0}, {stop_fd_, POLLIN, 0}};
      const int ready = poll(p, 2, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || p[1].revents != 0) return Event::kEnd;
      if (ready == 0) return Event::kTimeout;
      if ((p[0].revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0 && events != POLLIN) return Event::kEnd;
      return Event::kReady;
    }
  }

  int fd_;
  int stop_fd_;
  bool trickle_ = false;
};

// Reads one packet (its parts joined) and its sequence number; false when the client left
// or the server ends.
bool ReadClientPacket(Wire& wire, std::string& payload, std::uint8_t& sequence) {
  payload.clear();
  for (;;) {
    unsigned char header[4];
    if (!wire.Receive(reinterpret_cast<char*>(header), sizeof header)) return false;
    const std::size_t length =
        std::size_t{header[0]} | (std::size_t{header[1]} << 8U) | (std::size_t{header[2]} << 16U);
    sequence = header[3];
    const std::size_t start = payload.size();
    payload.resize(start + length);
    if (!wire.Receive(payload.data() + start, length)) return false;
    if (length < kMostPartBytes) return true;
  }
}

// Writes packets with their headers and sequence numbers, gathering bytes into chunks. A
// packet's payload may be given in pieces (Begin, Put..., End), so that a row of megabytes
// is made as it is sent; it is split into parts of at most 0xFFFFFF bytes. Once a send
// fails (the client left, the server ends) everything else is dropped.
class PacketWriter {
 public:
  PacketWriter(Wire& wire, std::uint8_t sequence) : wire_(wire), sequence_(sequence) {}

  void Begin(std::size_t length) {
    left_ = length;
    StartPart();
  }
  void Put(std::string_view bytes) {
    while (ok_ && !bytes.empty()) {
      if (part_left_ == 0) StartPart();
      const std::size_t n = std::min(part_left_, bytes.size());
      buffer_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      part_left_ -= n;
      left_ -= n;
      if (buffer_.size() >= kSendChunk) Flush();
    }
  }
  void PutRepeated(char byte, std::size_t count) {
    const std::string block(std::min(count, kSendChunk), byte);
    while (ok_ && count > 0) {
      const std::size_t n = std::min(count, block.size());
      Put(std::string_view(block).substr(0, n));
      count -= n;
    }
  }
  // A payload whose last part is full ends with an empty part.
  void End() {
    if (last_part_full_) Header(0);
  }
  void Packet(std::string_view payload) {
    Begin(payload.size());
    Put(payload);
    End();
  }
  // Sends what is gathered; false once a send failed.
  bool Flush() {
    if (ok_ && !buffer_.empty()) ok_ = wire_.Send(buffer_);
    buffer_.clear();
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  void StartPart() {
    const std::size_t part = std::min(left_, kMostPartBytes);
    Header(part);
    part_left_ = part;
    last_part_full_ = part == kMostPartBytes;
  }
  // 3 payload length, 1 sequence number.
  void Header(std::size_t part) {
    PutLittleEndian(buffer_, part, 3);
    buffer_ += static_cast<char>(sequence_++);
  }

  Wire& wire_;
  std::uint8_t sequence_;
  std::string buffer_;
  std::size_t left_ = 0;       // of the packet's payload
  std::size_t part_left_ = 0;  // of the current part
  bool last_part_full_ = false;
  bool ok_ = true;
};

// A text row: each value length-encoded, NULL as 0xFB.
void PutRow(PacketWriter& out, const FakeRow& row) {
  std::size_t length = 0;
  for (const FakeValue& value : row) {
    const std::size_t size = value.text.size() + value.repeat;
    length += value.null ? 1 : LengthEncoded(size).size() + size;
  }
  out.Begin(length);
  for (const FakeValue& value : row) {
    if (value.null) {
      out.Put("\xfb");
      continue;
    }
    out.Put(LengthEncoded(value.text.size() + value.repeat));
    out.Put(value.text);
    out.PutRepeated(value.fill, value.repeat);
  }
  out.End();
}

// Column count, column definitions, EOF, rows, EOF (with `status`).
bool SendResult(PacketWriter& out, const Reply& reply, std::uint16_t status) {
  out.Packet(LengthEncoded(reply.columns.size()));
  for (const std::string& name : reply.columns) out.Packet(ColumnDefinition(name));
  out.Packet(EofPacket(status));
  for (std::size_t i = 0; i < reply.row_count && out.ok(); ++i) PutRow(out, reply.row(i));
  out.Packet(EofPacket(status));
  return out.Flush();
}

// False when the connection is done with: the client left, the server ends, or the
// reply was silence.
bool SendReply(Wire& wire, PacketWriter& out, const Reply& reply) {
  wire.set_trickle(reply.trickle);
  bool sent = false;
  switch (reply.kind) {
    case Reply::Kind::kOk:
      out.Packet(OkPacket(reply.affected_rows, reply.insert_id));
      sent = out.Flush();
      break;
    case Reply::Kind::kError:
      out.Packet(ErrorPacket(reply.error_number, reply.message));
      sent = out.Flush();
      break;
    case Reply::Kind::kResult:
      do {
        sent = SendResult(out, reply, reply.endless ? kStatusAutocommit | kStatusMoreResultsExist : kStatusAutocommit);
      } while (sent && reply.endless);
      break;
    case Reply::Kind::kSilence:
      wire.StaySilent();
      break;
  }
  wire.set_trickle(false);
  return sent;
}

}  // namespace

FakeValue FakeValue::Null() {
  FakeValue value("");
  value.null = true;
  return value;
}

FakeValue FakeValue::Repeated(char fill, std::size_t count) {
  FakeValue value("");
  value.fill = fill;
  value.repeat = count;
  return value;
}

Reply Reply::Ok(unsigned long long affected_rows, unsigned long long insert_id) {
  Reply reply;
  reply.affected_rows = affected_rows;
  reply.insert_id = insert_id;
  return reply;
}

Reply Reply::Error(unsigned error_number, std::string message) {
  Reply reply;
  reply.kind = Kind::kError;
  reply.error_number = error_number;
  reply.message = std::move(message);
  return reply;
}

Reply Reply::Rows(std::vector<std::string> columns, std::vector<FakeRow> rows) {
  const std::size_t count = rows.size();
  return Generated(std::move(columns), count,
                   [rows = std::move(rows)](std::size_t index) -> FakeRow { return rows[index]; });
}

Reply Reply::Generated(std::vector<std::string> columns, std::size_t row_count,
                       std::function<FakeRow(std::size_t)> row) {
  Reply reply;
  reply.kind = Kind::kResult;
  reply.columns = std::move(columns);
  reply.row_count = row_count;
  reply.row = std::move(row);
  return reply;
}

Reply Reply::Silence() {
  Reply reply;
  reply.kind = Kind::kSilence;
  return reply;
}

Reply Reply::Endless() const {
  Reply reply = *this;
  reply.endless = true;
  return reply;
}

Reply Reply::Trickled() const {
  Reply reply = *this;
  reply.trickle = true;
  return reply;
}

FakeMySqlServer::FakeMySqlServer(FakeScript answer)
    : FakeMySqlServer(FakeMySqlServerOptions{std::move(answer), false, ""}) {}

FakeMySqlServer::FakeMySqlServer(FakeMySqlServerOptions options) : options_(std::move(options)) {
  int stop[2];
  if (pipe2(stop, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  stop_read_ = stop[0];
  stop_write_ = stop[1];
  Listener listener = ListenOnLoopback(16);
  listener_ = listener.fd;
  port_ = std::move(listener.port);
  acceptor_ = std::thread([this] { Accept(); });
}

FakeMySqlServer::~FakeMySqlServer() {
  // Never read: the pipe stays readable, and every wait of every thread ends.
  const char stop = 's';
  static_cast<void>(write(stop_write_, &stop, 1));
  acceptor_.join();
  for (std::thread& thread : serving_) thread.join();
  for (int fd : {listener_, stop_read_, stop_write_}) close(fd);
}

std::vector<ReceivedStatement> FakeMySqlServer::Statements() const {
  const std::lock_guard lock(mutex_);
  return statements_;
}

std::size_t FakeMySqlServer::CountStatements(std::string_view prefix) const {
  const std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(statements_.begin(), statements_.end(), [&](const auto& statement) {
    return std::string_view(statement.text).substr(0, prefix.size()) == prefix;
  }));
}

void FakeMySqlServer::Record(int connection, std::string text) {
  const std::lock_guard lock(mutex_);
  statements_.push_back({connection, std::move(text)});
}

void FakeMySqlServer::Accept() {
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
    const int ready = poll(p, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || p[1].revents != 0) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) continue;
    const int connection = ++connections_;
    const std::lock_guard lock(mutex_);
    serving_.emplace_back([this, client, connection] { Serve(client, connection); });
  }
}

// The login (greeting, the client's answer, perhaps an AuthSwitchRequest, OK), then one
// command after another until the client quits or leaves, or the server ends.
void FakeMySqlServer::Serve(int client, int connection) {
  Wire wire(client, stop_read_);
  std::string packet;
  std::uint8_t sequence = 0;
  const auto serve = [&] {
    wire.set_trickle(options_.trickle_greeting);
    PacketWriter greeting(wire, 0);
    greeting.Packet(Greeting(connection));
    if (!greeting.Flush()) return;
    wire.set_trickle(false);
    if (!ReadClientPacket(wire, packet, sequence)) return;
    if (!options_.switch_to_plugin.empty()) {
      PacketWriter out(wire, static_cast<std::uint8_t>(sequence + 1));
      out.Packet(AuthSwitchRequest(options_.switch_to_plugin));
      if (!out.Flush() || !ReadClientPacket(wire, packet, sequence)) return;
    }
    PacketWriter out(wire, static_cast<std::uint8_t>(sequence + 1));
    out.Packet(OkPacket(0, 0));
    if (!out.Flush()) return;
    while (ReadClientPacket(wire, packet, sequence)) {
      PacketWriter reply_out(wire, static_cast<std::uint8_t>(sequence + 1));
      const char command = packet.empty() ? '\0' : packet[0];
      if (command == kComQuit) return;
      if (command != kComQuery) {
        // COM_INIT_DB, COM_PING and the rest.
        reply_out.Packet(OkPacket(0, 0));
        if (!reply_out.Flush()) return;
        continue;
      }
      std::string statement = packet.substr(1);
      Record(connection, statement);
      Reply reply;
      try {
        reply = options_.answer(statement, connection);
      } catch (const std::exception& error) {
        reply = Reply::Error(1105, std::string("the fake server's script failed: ") + error.what());
      }
      if (!SendReply(wire, reply_out, reply)) return;
    }
  };
  serve();
  close(client);
}

namespace {

// A table of the plausible chapter database: its columns and its rows, all as text.
struct FakeTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

const FakeTable& Movies() {
  static const FakeTable movies{{"fid", "title", "folge", "notiz", "typ", "sprache", "rang", "time", "version", "kaps"},
                                {{"1", "Plausible Movie", "", "", "2", "English", "1", "01:30:00", "1", "3"}}};
  return movies;
}

const FakeTable& Chapters() {
  static const FakeTable chapters{
      {"kid", "k_fid", "version", "kapnr", "kapname", "stime", "etime", "hidden", "ordered"},
      {{"1", "1", "1", "1", "Opening", "00:00:00.000000000", "", "0", "0"},
       {"2", "1", "1", "2", "Middle", "00:40:00.000000000", "", "0", "0"},
       {"3", "1", "1", "3", "Ending", "01:20:00.000000000", "", "0", "0"}}};
  return chapters;
}

// The columns a "SELECT a,b,c FROM ..." (or "SELECT * FROM ...") names, of `table`'s rows
// when `matches`, or of none.
Reply Selected(const FakeTable& table, const std::string& statement, bool matches) {
  const std::size_t from = statement.find(" FROM ");
  const std::string list = statement.substr(7, from - 7);
  std::vector<std::size_t> picked;
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (name == "*" || table.columns[i] == name) {
        picked.push_back(i);
        names.push_back(table.columns[i]);
      }
    }
    start = comma + 1;
  }
  std::vector<FakeRow> rows;
  for (const auto& row : table.rows) {
    if (!matches) break;
    FakeRow values;
    for (std::size_t i : picked) values.emplace_back(row[i]);
    rows.push_back(std::move(values));
  }
  return Reply::Rows(std::move(names), std::move(rows));
}

}  // namespace

Reply ChapterDatabaseAnswer(const std::string& statement) {
  const auto starts = [&](std::string_view prefix) { return statement.rfind(prefix, 0) == 0; };
  const auto has = [&](std::string_view part) { return statement.find(part) != std::string::npos; };
  if (starts("START TRANSACTION") || starts("COMMIT AND CHAIN")) return Reply::Ok();
  if (starts("SELECT uid,level FROM users WHERE ")) {
    return Reply::Rows({"uid", "level"}, has("user='U'") ? std::vector<FakeRow>{{"7", "1"}} : std::vector<FakeRow>{});
  }
  if (starts("SELECT COUNT(*) AS exact FROM users ")) return Reply::Rows({"exact"}, {{"1"}});
  if (starts("SELECT ") && has(" FROM filme WHERE ")) {
    return Selected(Movies(), statement, has("fid='1'") || has(" BETWEEN ") || has(" LIKE "));
  }
  if (starts("SELECT ") && has(" FROM kapitel WHERE ")) return Selected(Chapters(), statement, has("k_fid='1'"));
  if (starts("INSERT INTO logs ")) return Reply::Ok(1, 1);
  if (starts("SELECT tessella_log_written(")) return Reply::Rows({"written"}, {{"1"}});
  // As a single server (no cluster) answers.
  if (starts("SET SESSION wsrep_sync_wait")) return Reply::Error(1193, "Unknown system variable 'wsrep_sync_wait'");
  return Reply::Error(1064, "the fake server has no answer to: " + statement);
}

FakeScript AnswerAllBut(std::string prefix, Reply hostile) {
  return [prefix = std::move(prefix), hostile = std::move(hostile)](const std::string& statement, int) {
    return statement.rfind(prefix, 0) == 0 ? hostile : ChapterDatabaseAnswer(statement);
  };
}

}  // namespace test_support
