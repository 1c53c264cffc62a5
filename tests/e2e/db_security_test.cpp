// How the database connection stands up to a hostile or broken network and to a curious
// local user: TLS required and the server verified (against the built-in CA, the system's
// CAs or a pinned fingerprint), nothing for a man in the middle to read, no password
// handed to a server that asks for it in clear, a bounded wait for a server that never
// answers, and no password in the process list meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mysql.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/ifo_builder.h"
#include "fixtures/mpls_builder.h"
#include "support/database.h"
#include "support/mitm_proxy.h"
#include "support/run_program.h"
#include "support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using test_support::DatabaseBlock;
using test_support::MitmProxy;
using test_support::PrivateServer;
using test_support::ReadFile;
using test_support::RunOptions;
using test_support::RunProgram;
using test_support::TempDir;

const std::string kConnectFailed = "error: Server connect failed.\r\n";

// One end of a connection the fake server accepted, or its listening socket: closed when
// the object goes.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A packet of the client/server protocol: 3 bytes length (little-endian), 1 byte sequence.
std::string Packet(unsigned char sequence, const std::string& payload) {
  std::string packet;
  packet += static_cast<char>(payload.size() & 0xFF);
  packet += static_cast<char>((payload.size() >> 8) & 0xFF);
  packet += static_cast<char>((payload.size() >> 16) & 0xFF);
  packet += static_cast<char>(sequence);
  return packet + payload;
}

// A server greeting (protocol 10) that offers no TLS and names `plugin` for the login.
std::string Greeting(const std::string& plugin) {
  std::string g;
  g += '\x0a';                                       // protocol version
  g += std::string("5.5.5-10.11.0-MariaDB") + '\0';  // server version
  g += std::string("\x01\x00\x00\x00", 4);           // connection id
  g += "abcdefgh";                                   // scramble, first 8 bytes
  g += '\0';
  // capabilities, low 16 bits: LONG_PASSWORD FOUND_ROWS LONG_FLAG CONNECT_WITH_DB
  // PROTOCOL_41 TRANSACTIONS SECURE_CONNECTION (no SSL)
  g += std::string("\x0f\xa2", 2);
  g += '\x21';                              // character set utf8
  g += std::string("\x02\x00", 2);          // status: autocommit
  g += std::string("\x0b\x00", 2);          // capabilities, high: MULTI_STATEMENTS MULTI_RESULTS PLUGIN_AUTH
  g += '\x15';                              // length of the scramble, 21
  g += std::string(10, '\0');               // reserved
  g += std::string("ijklmnopqrst") + '\0';  // scramble, last 12 bytes
  g += plugin + '\0';
  return Packet(0, g);
}

// A fake server on a Unix socket or on 127.0.0.1 for one connection: sends the greeting
// (if any), reads the client's answer, sends the next packet (if any) and records
// whatever comes after it until the client hangs up.
class FakeServer {
 public:
  FakeServer(const std::string& socket_path, std::string greeting, std::string next)
      : greeting_(std::move(greeting)), next_(std::move(next)) {
    if (socket_path.empty()) {
      listener_ = Socket(socket(AF_INET, SOCK_STREAM, 0));
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(listener_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("fake server cannot bind");
      }
      socklen_t length = sizeof address;
      getsockname(listener_.fd(), reinterpret_cast<sockaddr*>(&address), &length);
      port_ = std::to_string(ntohs(address.sin_port));
    } else {
      listener_ = Socket(socket(AF_UNIX, SOCK_STREAM, 0));
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
      if (bind(listener_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("fake server cannot bind");
      }
    }
    if (listen(listener_.fd(), 4) != 0) throw std::runtime_error("fake server cannot listen");
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeServer() {
    stop_ = true;
    Join();
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  const std::string& port() const { return port_; }
  // Everything the client sent, and the part of it that came after the second packet;
  // both wait until the client has hung up.
  const std::string& received() {
    Join();
    return received_;
  }
  std::string received_after_next() {
    Join();
    return received_.substr(std::min(answer_size_, received_.size()));
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  // Waits up to `milliseconds` for bytes; false once the client hung up or time is out.
  bool ReadSome(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  void Serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd p{listener_.fd(), POLLIN, 0};
    while (!stop_ && poll(&p, 1, 100) == 0) {
      if (std::chrono::steady_clock::now() > end) return;
    }
    if (stop_) return;
    Socket client(accept(listener_.fd(), nullptr, nullptr));
    if (client.fd() < 0) return;
    if (!greeting_.empty()) {
      write(client.fd(), greeting_.data(), greeting_.size());
      // The client's answer to the greeting: one packet.
      const auto answer_complete = [this] {
        if (received_.size() < 4) return false;
        const size_t length = static_cast<unsigned char>(received_[0]) |
                              static_cast<size_t>(static_cast<unsigned char>(received_[1])) << 8;
        return received_.size() >= 4 + length;
      };
      while (!answer_complete()) {
        if (!ReadSome(client.fd(), 20000)) return;
      }
      answer_size_ = received_.size();
      write(client.fd(), next_.data(), next_.size());
    }
    // Then only listen, until the client hangs up (or 30 s at most).
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd c{client.fd(), POLLIN, 0};
      if (poll(&c, 1, 100) > 0 && !ReadSome(client.fd(), 0)) break;
    }
  }

  std::string greeting_;
  std::string next_;
  Socket listener_;
  std::string port_;
  std::string received_;
  size_t answer_size_ = std::string::npos;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The program running in the background, standard output in a file.
class BackgroundProgram {
 public:
  BackgroundProgram(const fs::path& program, const std::vector<std::string>& args, const std::string& socket,
                    const fs::path& output) {
    std::vector<std::string> env_text{"MYSQL_UNIX_PORT=" + socket, "LC_ALL=C.UTF-8"};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (entry.rfind("MYSQL_UNIX_PORT=", 0) != 0 && entry.rfind("LC_ALL=", 0) != 0) env_text.push_back(entry);
    }
    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    std::vector<char*> envp;
    argv.reserve(argv_text.size() + 1);
    envp.reserve(env_text.size() + 1);
    for (auto& a : argv_text) argv.push_back(a.data());
    for (auto& e : env_text) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BackgroundProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t pid() const { return pid_; }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a program variant (built with other database settings) against a server: over TCP
// when `port` is given, else over `socket`.
test_support::ProgramResult RunVariantWithCause(const fs::path& program, const std::vector<std::string>& args,
                                                const std::string& socket, const std::string& port = "") {
  RunOptions options;
  options.program = program;
  options.env.emplace("MYSQL_UNIX_PORT", socket);
  if (!port.empty()) options.env.emplace("MYSQL_TCP_PORT", port);
  return test_support::RunCliWithCause(args, options);
}

std::string RunVariant(const fs::path& program, const std::vector<std::string>& args, const std::string& socket,
                       const std::string& port = "") {
  return RunVariantWithCause(program, args, socket, port).out;
}

// The calls of the program (strace's -e trace=CALLS) while it ran, as strace shows them.
std::string Traced(const std::string& calls, const fs::path& program, const std::vector<std::string>& args,
                   const std::string& socket, const std::string& port, const fs::path& trace) {
  RunOptions options;
  options.program = "/usr/bin/strace";
  options.env.emplace("MYSQL_UNIX_PORT", socket);
  options.env.emplace("MYSQL_TCP_PORT", port);
  options.env.emplace("LC_ALL", "C.UTF-8");
  // LeakSanitizer cannot work under ptrace; a sanitized program would end in its error.
  options.env.emplace("ASAN_OPTIONS", "detect_leaks=0");
  std::vector<std::string> strace_args{"-f",      "-qq", "-e",           "trace=" + calls, "-s",
                                       "1000000", "-o",  trace.string(), program.string()};
  strace_args.insert(strace_args.end(), args.begin(), args.end());
  const auto result = RunProgram(strace_args, options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return ReadFile(trace);
}

// What the program wrote to its sockets while it ran.
std::string TracedWrites(const fs::path& program, const std::vector<std::string>& args, const std::string& socket,
                         const std::string& port, const fs::path& trace) {
  return Traced("write,sendto,sendmsg", program, args, socket, port, trace);
}

// Without /proc the program cannot tell its own folder. A client library planted in the
// current folder, reachable through LD_LIBRARY_PATH=., must then not be loaded.
TEST(DatabaseSecurity, NoProgramFolderMeansNoClientLibrary) {
#if defined(TESSELLA_ADDRESS_SANITIZER)
  GTEST_SKIP() << "a program built with the sanitizers needs /proc to start";
#endif
  const fs::path unshare = "/usr/bin/unshare";
  RunOptions probe;
  probe.program = unshare;
  if (!fs::exists(unshare) || RunProgram({"-m", "true"}, probe).exit_code != 0) {
    GTEST_SKIP() << "cannot make a mount namespace here";
  }
  TempDir dir;
  fs::create_symlink(fs::read_symlink(test_support::BuiltProgram().parent_path() / "libmariadb.so.3"),
                     dir.path() / "libmariadb.so.3");
  test_support::WriteFile(dir.path() / "BDMV/PLAYLIST/00800.mpls", "MPLS");
  RunOptions options;
  options.program = unshare;
  options.cwd = dir.path();
  options.env.emplace("LD_LIBRARY_PATH", ".");
  const std::string hide_proc = "mount -t tmpfs none /proc && exec \"$0\" \"$@\"";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--user=u", "--pass=p", "--range=1"},
        std::vector<std::string>{dir / "BDMV", "00800", "--ogg=x", "--user=u", "--pass=p", "--mid=1"}}) {
    std::vector<std::string> command{"-m", "/bin/sh", "-c", hide_proc, test_support::BuiltProgram().string()};
    command.insert(command.end(), args.begin(), args.end());
    EXPECT_EQ(test_support::RunCli(command, options), "The libmySQL.dll could not be found.\r\n");
  }
}

TEST(DatabaseSecurity, SilentServerEndsInTheConnectTimeoutWithThePasswordHidden) {
  TempDir dir;
  const std::string socket = dir / "sock";
  FakeServer silent(socket, "", "");
  const std::string password = "Hidden-Pa55word";
  const auto start = std::chrono::steady_clock::now();
  BackgroundProgram program(test_support::BuiltProgram(), {"--user=anna", "--pass=" + password, "--range=1"}, socket,
                            dir / "out");
  ASSERT_GT(program.pid(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Still waiting for the greeting; ps and /proc show the arguments now.
  const std::string cmdline = ReadFile("/proc/" + std::to_string(program.pid()) + "/cmdline");
  EXPECT_EQ(cmdline.find(password), std::string::npos);
  EXPECT_NE(cmdline.find(std::string("--user=anna") + '\0' + "--pass=xxxxxxxx" + std::string(8, '\0') + "--range=1"),
            std::string::npos)
      << cmdline;
  const int status = program.Wait();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(dir / "out"), kConnectFailed);
  EXPECT_GE(seconds, 9.0);
  EXPECT_LT(seconds, 20.0);
}

// A server that asks for the password in clear, or for a dialog with the user, gets
// nothing from the program: not over the socket, not over TCP.
TEST(DatabaseSecurity, ClearTextAndDialogAuthenticationAreRefused) {
  const std::string native = Greeting("mysql_native_password");
  struct Case {
    const char* what;
    std::string greeting;
    std::string next;
  } cases[] = {
      {"switch to clear password", native, Packet(2, std::string("\xfe") + "mysql_clear_password" + '\0')},
      {"switch to dialog", native, Packet(2, std::string("\xfe") + "dialog" + '\0' + "\x02" + "Fake prompt: ")},
      {"greeting asks for clear password", Greeting("mysql_clear_password"), ""},
      {"greeting asks for dialog", Greeting("dialog"), ""},
  };
  for (const auto& c : cases) {
    for (const bool tcp : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (tcp ? " over TCP" : " over the socket"));
      TempDir dir;
      std::string received;
      std::string after;
      {
        FakeServer server(tcp ? "" : dir / "sock", c.greeting, c.next);
        const fs::path program = tcp ? fs::path(TESSELLA_PROGRAM_TCP) : test_support::BuiltProgram();
        EXPECT_EQ(RunVariant(program, {"--user=anna", "--pass=users-secret", "--range=1"}, dir / "sock", server.port()),
                  kConnectFailed);
        received = server.received();
        after = server.received_after_next();
      }
      EXPECT_EQ(received.find(TESSELLA_DB_PASSWORD), std::string::npos);
      EXPECT_EQ(received.find("users-secret"), std::string::npos);
      if (!c.next.empty()) {
        EXPECT_EQ(after, "");
      }
    }
  }
}

// Runs scripts/private-mariadb with these arguments (to make certificates); fails the
// test when it fails.
void RunServerScript(const std::vector<std::string>& args) {
  RunOptions options;
  options.program = test_support::SourcePath("scripts/private-mariadb");
  const auto result = RunProgram(args, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
}

// A CA of someone else's in `folder`, with a server certificate for localhost and
// 127.0.0.1 signed by it: a server that is not the chapter database's own.
fs::path ForeignCertificate(const fs::path& folder) {
  RunServerScript({"ca", folder.string()});
  return folder;
}

// The test's servers: TLS with the certificate the pinned program trusts, TLS with
// another certificate, and no TLS.
TEST(DatabaseSecurity, LoginAndLogTravelEncryptedAndThePinnedProgramAcceptsOnlyItsServer) {
  TESSELLA_NEED_DATABASE();
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace not installed";
  TempDir foreign;
  PrivateServer trusted({std::string("--tls=") + TESSELLA_TEST_TLS_DIR});
  PrivateServer impostor({"--tls=" + ForeignCertificate(foreign.path()).string()});
  PrivateServer plain({"--no-tls"});
  const std::string password = "Pw-only-in-TLS";
  DatabaseBlock trusted_block(171, trusted.folder());
  DatabaseBlock impostor_block(171, impostor.folder());
  DatabaseBlock plain_block(171, plain.folder());
  for (DatabaseBlock* block : {&trusted_block, &impostor_block, &plain_block}) {
    block->AddUser("tls171", password);
    block->AddMovie({block->Fid(1), "Encrypted"});
    block->AddChapters(block->Fid(1), {{1, 1, "One", "00:00:00.000000000", "", 0}});
  }
  TempDir out;
  const std::string fid = std::to_string(trusted_block.Fid(1));
  const std::vector<std::string> login = {"--user=tls171", "--pass=" + password, "--range=" + fid};
  const std::vector<std::string> export_args = {"--user=tls171", "--pass=" + password, "--mid=" + fid,
                                                "--ogg=" + out / "film"};
  const std::string listing = "mid: title/episode playtime type chapters\r\n\r\n" + fid + ": Encrypted   \r\n";

  // Socket (built program) and TCP (the variant for 127.0.0.1): neither the login nor the
  // log insert shows in what the program writes.
  struct Way {
    const char* name;
    fs::path program;
  } ways[] = {{"socket", test_support::BuiltProgram()}, {"tcp", TESSELLA_PROGRAM_TCP}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string listing_trace =
        TracedWrites(way.program, login, trusted.socket(), trusted.port(), out.path() / "listing.trace");
    const std::string export_trace =
        TracedWrites(way.program, export_args, trusted.socket(), trusted.port(), out.path() / "export.trace");
    EXPECT_NE(listing_trace.find(": Encrypted   "), std::string::npos);  // it listed
    for (const std::string& trace : {listing_trace, export_trace}) {
      EXPECT_EQ(trace.find(password), std::string::npos);
      EXPECT_EQ(trace.find("SELECT uid,level FROM users"), std::string::npos);
      EXPECT_EQ(trace.find("INSERT INTO logs"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(out.path() / "film.txt"), "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=One\r\n");
    fs::remove(out.path() / "film.txt");
  }
  EXPECT_EQ(trusted_block.LogRows().size(), 2u);
  // The same check sees the login in clear from a build for a server without TLS.
  EXPECT_NE(
      TracedWrites(TESSELLA_PROGRAM_INSECURE_PLAIN, login, plain.socket(), plain.port(), out.path() / "plain.trace")
          .find("SELECT uid,level FROM users WHERE user='tls171' AND pass='" + password + "'"),
      std::string::npos);

  const fs::path pinned = TESSELLA_PROGRAM_PINNED;
  EXPECT_EQ(RunVariant(pinned, login, trusted.socket(), trusted.port()), listing);
  for (const auto& way : ways) {
    EXPECT_EQ(RunVariant(way.program, login, impostor.socket(), impostor.port()), kConnectFailed) << way.name;
    EXPECT_EQ(RunVariant(way.program, login, plain.socket(), plain.port()), kConnectFailed) << way.name;
  }
  EXPECT_EQ(RunVariant(pinned, login, impostor.socket(), impostor.port()), kConnectFailed);
  EXPECT_EQ(RunVariant(pinned, login, plain.socket(), plain.port()), kConnectFailed);
  EXPECT_EQ(RunVariant(pinned, export_args, plain.socket(), plain.port()), kConnectFailed);
  EXPECT_FALSE(fs::exists(out.path() / "film.txt"));
  // A server without TLS never sees the pinned program's login.
  {
    TempDir dir;
    std::string received;
    {
      FakeServer fake("", Greeting("mysql_native_password"), "");
      EXPECT_EQ(RunVariant(pinned, login, dir / "sock", fake.port()), kConnectFailed);
      received = fake.received();
    }
    EXPECT_EQ(received, "");
  }
}

// One server whose certificate the test changes (FLUSH SSL loads it again): the programs
// that trust the test CA connect to it with the test CA's certificate for localhost and
// 127.0.0.1 only; a certificate from another CA, an expired one and one for another host
// name are refused, over the socket and over TCP, and so is a server without TLS. A
// build without a CA of its own verifies against the system's CAs, which do not know the
// test CA.
TEST(DatabaseSecurity, ServersThatCannotBeVerifiedAreRefused) {
  TESSELLA_NEED_DATABASE();
  TempDir certificates;
  const fs::path test_ca = TESSELLA_TEST_TLS_DIR;
  const fs::path live = certificates / "live";
  fs::create_directories(live);
  const auto use_certificate = [&](const fs::path& folder) {
    for (const char* file : {"cert.pem", "key.pem"}) {
      fs::copy_file(folder / file, live / file, fs::copy_options::overwrite_existing);
    }
  };
  use_certificate(test_ca);
  PrivateServer server({"--tls=" + live.string()});
  PrivateServer plain({"--no-tls"});
  DatabaseBlock block(174, server.folder());
  DatabaseBlock plain_block(174, plain.folder());
  for (DatabaseBlock* b : {&block, &plain_block}) {
    b->AddUser("verify174", "pw174");
    b->AddMovie({b->Fid(1), "Verified"});
  }
  const std::vector<std::string> login = {"--user=verify174", "--pass=pw174",
                                          "--range=" + std::to_string(block.Fid(1))};
  const std::string listing =
      "mid: title/episode playtime type chapters\r\n\r\n" + std::to_string(block.Fid(1)) + ": Verified   \r\n";

  RunServerScript({"cert", test_ca.string(), certificates / "expired", "--expired"});
  RunServerScript({"cert", test_ca.string(), certificates / "other-host", "--host=db.example.org"});
  // Each refusal names its cause on standard error: the server tried and why it is not trusted.
  const std::string socket_server = "localhost (socket " + server.socket() + "): ";
  const std::string tcp_server = "127.0.0.1:" + server.port() + ": ";
  const std::string unknown_ca = "certificate not trusted: issued by an unknown CA";
  struct Case {
    const char* what;
    fs::path folder;
    std::string cause;  // empty: connects
  } cases[] = {
      {"another CA", ForeignCertificate(certificates / "foreign"), unknown_ca},
      {"expired", certificates / "expired", "certificate not trusted: expired"},
      {"another host name", certificates / "other-host", "certificate not trusted: it does not name this host"},
      {"the test CA, localhost and 127.0.0.1", test_ca, ""},
  };
  const auto expect_refused = [&](const test_support::ProgramResult& result, const std::string& cause) {
    EXPECT_EQ(result.out, kConnectFailed);
    EXPECT_EQ(result.err.rfind("tessellaPilotCLI: cannot connect to the chapter database: " + cause, 0), 0U)
        << result.err;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use_certificate(c.folder);
    block.Root("FLUSH SSL;");
    const auto by_socket = RunVariantWithCause(test_support::BuiltProgram(), login, server.socket());
    const auto by_tcp = RunVariantWithCause(TESSELLA_PROGRAM_TCP, login, server.socket(), server.port());
    if (c.cause.empty()) {
      EXPECT_EQ(by_socket.out, listing);
      EXPECT_EQ(by_tcp.out, listing);
    } else {
      expect_refused(by_socket, socket_server + c.cause);
      expect_refused(by_tcp, tcp_server + c.cause);
    }
    // The system's CAs do not know the test CA, whatever else is wrong with the certificate.
    expect_refused(RunVariantWithCause(TESSELLA_PROGRAM_SYSTEM_CAS, login, server.socket(), server.port()),
                   tcp_server + unknown_ca);
  }
  expect_refused(RunVariantWithCause(test_support::BuiltProgram(), login, plain.socket()),
                 "localhost (socket " + plain.socket() + "): the server offers no TLS");
  expect_refused(RunVariantWithCause(TESSELLA_PROGRAM_TCP, login, plain.socket(), plain.port()),
                 "127.0.0.1:" + plain.port() + ": the server offers no TLS");
  EXPECT_EQ(RunVariant(TESSELLA_PROGRAM_INSECURE_PLAIN, login, plain.socket(), plain.port()), listing);
}

// A program with a CA of its own, or a pinned fingerprint, loads only that: never the
// system's whole CA bundle, whose parsing costs about 20 ms per connection. Without
// either it verifies against that bundle.
TEST(DatabaseSecurity, OnlyTheBuiltInTrustIsLoaded) {
  TESSELLA_NEED_DATABASE();
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace not installed";
  const std::string server = test_support::TestServerFolder();
  const std::string port = test_support::ServerPort(server);
  DatabaseBlock block(176);
  block.AddUser("bundle176", "pw176");
  const std::vector<std::string> login = {"--user=bundle176", "--pass=pw176", "--range=1"};
  const std::string bundle = "/etc/ssl/certs/ca-certificates.crt";
  TempDir out;
  struct Case {
    const char* program;
    bool loads_bundle;
  } cases[] = {{TESSELLA_PROGRAM_DEFAULT, false},
               {TESSELLA_PROGRAM_TCP, false},
               {TESSELLA_PROGRAM_PINNED, false},
               {TESSELLA_PROGRAM_SYSTEM_CAS, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // Opened by its own name or through /usr/lib/ssl/cert.pem, OpenSSL's default.
    const std::string opens = Traced("open,openat", c.program, login, server + "/sock", port, out / "opens.trace");
    const bool opened = opens.find(bundle + "\", O_RDONLY") != std::string::npos ||
                        opens.find("/usr/lib/ssl/cert.pem\", O_RDONLY") != std::string::npos;
    EXPECT_EQ(opened, c.loads_bundle) << opens.substr(0, 3000);
  }
}

// A man in the middle on the way to the real server: one that answers TLS with a
// certificate of its own (CN=mallory-proxy, for 127.0.0.1), and one that clears the TLS
// offer in the server's greeting. Against a build for a server without TLS both read the
// login statement with the user's password; every verifying build (the test CA, the
// system's CAs, the pinned fingerprint) says "Server connect failed." and the proxy reads
// nothing of the login: the stripping proxy not one byte.
TEST(DatabaseSecurity, AManInTheMiddleReadsNothing) {
  TESSELLA_NEED_DATABASE();
  const std::string server_port = test_support::ServerPort(test_support::TestServerFolder());
  DatabaseBlock block(175);
  const std::string password = "Alice-S3cret-pw";
  block.AddUser("alice175", password);
  block.AddMovie({block.Fid(1), "Intercepted"});
  const std::vector<std::string> login = {"--user=alice175", "--pass=" + password,
                                          "--range=" + std::to_string(block.Fid(1))};
  TempDir mallory;
  RunOptions openssl;
  openssl.program = "/usr/bin/openssl";
  ASSERT_EQ(RunProgram({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=mallory-proxy",
                        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", mallory / "key.pem", "-out",
                        mallory / "cert.pem"},
                       openssl)
                .exit_code,
            0);
  const std::string statement = "SELECT uid,level FROM users WHERE user='alice175' AND pass='" + password + "'";
  for (const auto attack : {MitmProxy::Attack::kTerminateTls, MitmProxy::Attack::kStripTls}) {
    const bool strips = attack == MitmProxy::Attack::kStripTls;
    SCOPED_TRACE(strips ? "stripping TLS" : "terminating TLS");
    {
      MitmProxy proxy(attack, server_port, mallory.path());
      EXPECT_EQ(
          RunVariant(TESSELLA_PROGRAM_INSECURE_PLAIN, login, "/nonexistent", proxy.port()),
          "mid: title/episode playtime type chapters\r\n\r\n" + std::to_string(block.Fid(1)) + ": Intercepted   \r\n");
      EXPECT_NE(proxy.ReadableClientBytes().find(statement), std::string::npos);
      EXPECT_EQ(proxy.ClientTlsEstablished(), !strips);
    }
    for (const char* program : {TESSELLA_PROGRAM_SYSTEM_CAS, TESSELLA_PROGRAM_TCP, TESSELLA_PROGRAM_PINNED}) {
      SCOPED_TRACE(program);
      MitmProxy proxy(attack, server_port, mallory.path());
      EXPECT_EQ(RunVariant(program, login, "/nonexistent", proxy.port()), kConnectFailed);
      const std::string read = proxy.ReadableClientBytes();
      EXPECT_EQ(read.find("alice175"), std::string::npos);
      EXPECT_EQ(read.find(password), std::string::npos);
      EXPECT_EQ(read.find("SELECT"), std::string::npos);
      if (strips) {
        EXPECT_EQ(read, "");
      } else {
        // The request for TLS, and nothing after it: a build without a CA of its own may
        // finish the handshake before it checks the certificate, but sends nothing more.
        EXPECT_EQ(read.size(), 4u + 32u);
      }
    }
  }
}

// The built-in account under sql/grants.sql, as anyone who read its password from the
// program would use it: reads what the program reads and adds log rows the program could
// write, nothing more.
TEST(DatabaseSecurity, BuiltInAccountHasLeastPrivilege) {
  TESSELLA_NEED_DATABASE();
  PrivateServer server;
  DatabaseBlock block(172, server.folder());
  const int uid = block.AddUser("grants172", "pw");
  const std::string schema = test_support::ChapterSchema(server.folder());
  const auto connect = [&](MYSQL* handle) {
    return mysql_real_connect(handle, "localhost", schema.c_str(), TESSELLA_DB_PASSWORD, schema.c_str(), 0,
                              server.socket().c_str(), 0) != nullptr;
  };
  // The error number of a statement, 0 when it ran (an error may come with the rows).
  const auto run = [](MYSQL* handle, const std::string& statement) {
    if (mysql_query(handle, statement.c_str()) == 0) mysql_free_result(mysql_store_result(handle));
    return mysql_errno(handle);
  };
  MYSQL* account = mysql_init(nullptr);
  ASSERT_TRUE(connect(account)) << mysql_error(account);
  const std::string user = std::to_string(uid);
  const std::string row = "," + user + ",'2026-01-02','10:00:00','fid=1:down>CLI:ogg')";
  struct Attempt {
    std::string statement;
    unsigned error;  // 0: allowed
  } attempts[] = {
      {"SELECT uid FROM users", 0},
      {"SELECT fid FROM filme", 0},
      {"SELECT kapname FROM kapitel", 0},
      {"INSERT INTO logs (l_uid,datum,uhr,log) VALUES (" + row.substr(1), 0},
      {"SELECT * FROM logs", 1142},                           // read the activity log
      {"SELECT lid FROM logs WHERE lid>0 FOR UPDATE", 1142},  // lock it
      {"SELECT COUNT(*) FROM logs", 1142},
      {"INSERT INTO logs (lid,l_uid,datum,uhr,log) VALUES (2147483647" + row, 1143},  // exhaust lid
      {"UPDATE logs SET log='x'", 1142},
      {"DELETE FROM logs", 1142},
      {"UPDATE users SET pass='x' WHERE uid=" + user, 1142},
      {"INSERT INTO filme (fid,title) VALUES (1,'x')", 1142},
      {"CREATE TABLE spare (x INT)", 1142},
      // Rows the program cannot produce: another text, a huge one, an unknown user.
      {"INSERT INTO logs (l_uid,datum,uhr,log) VALUES (" + user + ",'2026-01-02','1','anything')", 1644},
      {"INSERT INTO logs (l_uid,datum,uhr,log) VALUES (" + user +
           ",'2026-01-02','1',CONCAT('fid=',REPEAT('1',1000),':down>CLI:ogg'))",
       1644},
      {"INSERT INTO logs (l_uid,datum,uhr,log) VALUES (-7,'2026-01-02','1','fid=1:down>CLI:xml')", 1644},
  };
  for (const auto& attempt : attempts) {
    EXPECT_EQ(run(account, attempt.statement), attempt.error) << attempt.statement << ": " << mysql_error(account);
  }
  EXPECT_EQ(block.Root("SELECT COUNT(*) FROM logs;"), (test_support::SqlRows{{"1"}}));

  // Connections: 20 per account and host, this one included.
  std::vector<MYSQL*> more;
  unsigned refused = 0;
  for (int i = 0; i < 20 && refused == 0; ++i) {
    MYSQL* handle = mysql_init(nullptr);
    if (!connect(handle)) refused = mysql_errno(handle);
    more.push_back(handle);
  }
  EXPECT_EQ(more.size(), 20u);
  EXPECT_EQ(refused, 1226u);  // ER_TOO_MANY_USER_CONNECTIONS
  for (MYSQL* handle : more) mysql_close(handle);
  mysql_close(account);

  // Statements end after MAX_STATEMENT_TIME (here set to 1 s for the test).
  block.Root("SET @account=" + test_support::SqlLiteral(schema) +
             ", @hosts='localhost', @max_statement_time=1;"
             "SOURCE " +
             test_support::SourcePath("sql/grants.sql").string() + ";");
  MYSQL* limited = mysql_init(nullptr);
  ASSERT_TRUE(connect(limited)) << mysql_error(limited);
  EXPECT_EQ(run(limited, "SELECT SLEEP(3)"), 1969u) << mysql_error(limited);  // ER_STATEMENT_TIMEOUT
  mysql_close(limited);
}

// The same movies on the run's shared server and on a per-user server: a program built
// for per-user accounts gives, for every command form, the output and the files that the
// shared program gives; the server checks the passwords, and a user sees only her row.
TEST(DatabaseSecurity, PerUserAccountsGiveTheSameResultsAndHideOtherUsers) {
  TESSELLA_NEED_DATABASE();
  PrivateServer per_user_server({"--per-user"});
  DatabaseBlock shared(173);
  DatabaseBlock per_user(173, per_user_server.folder());
  const std::string add_user = "CALL tessella_add_user(";
  shared.AddUser("anna173", "Anna's pw");
  shared.AddUser("bob173", "bob");
  per_user.Root(add_user + "'anna173', 'Anna\\'s pw', 'localhost', 1730, 0);" + add_user +
                "'bob173', 'bob', 'localhost', 1731, 0);");
  for (DatabaseBlock* block : {&shared, &per_user}) {
    test_support::MovieRow movie{block->Fid(1), "PerUser173 Film"};
    movie.folge = test_support::SqlLiteral("Eins");
    movie.typ = "1";
    movie.sprache = test_support::SqlLiteral("German");
    movie.version = "2";
    movie.kaps = "3";
    block->AddMovie(movie);
    block->AddChapters(block->Fid(1), {{1, 1, "Anfang", "00:00:00.000000000", "", 0},
                                       {1, 2, "Mitte", "00:01:00.000000000", "00:02:00.000000000", 0},
                                       {2, 1, "Andere", "00:00:00.000000000", "", 1}});
  }
  TempDir disc;
  fixtures::MplsPlaylist playlist;
  fixtures::MplsPlayItem item;
  item.out = fixtures::Ticks(600);
  playlist.items.push_back(item);
  playlist.marks = {fixtures::EntryMark(0, 0), fixtures::EntryMark(0, fixtures::Ticks(60))};
  fixtures::WriteMpls(disc.path() / "BDMV/PLAYLIST/00800.mpls", playlist);
  fixtures::IfoTitleSet set;
  set.chains.push_back(fixtures::OneProgramPerCell({fixtures::PalTime(0, 1, 0), fixtures::PalTime(0, 2, 0)}));
  fixtures::WriteIfo(disc.path() / "VIDEO_TS/VTS_01_0.IFO", set);

  const std::string fid = std::to_string(shared.Fid(1));
  const std::vector<std::string> login = {"--user=anna173", "--pass=Anna's pw"};
  const std::string bdmv = disc / "BDMV";
  const std::string video_ts = disc / "VIDEO_TS";
  const std::vector<std::vector<std::string>> forms = {
      {login[0], login[1], "--mid=" + fid},
      {login[0], login[1], "--range=" + fid},
      {login[0], login[1], "--title=PerUser173"},
      {login[0], login[1], "--mid=" + fid, "--ogg=db"},
      {login[0], login[1], "--mid=" + fid, "--xml=db"},
      {login[0], login[1], "--mid=" + fid, "--names=names"},
      {bdmv, "00800", "--ogg=bd", login[0], login[1], "--mid=" + fid},
      {bdmv, "00800", "--xml=bd", login[0], login[1], "--mid=" + fid},
      {video_ts, "VTS_01_0", "1", "--ogg=dvd", login[0], login[1], "--mid=" + fid},
      {video_ts, "VTS_01_0", "1", "--xml=dvd", login[0], login[1], "--mid=" + fid},
      {"--user=anna173", "--pass=wrong", "--mid=" + fid},
      {"--user=nobody173", "--pass=x", "--range=1"},
  };
  TempDir shared_out;
  TempDir per_user_out;
  RunOptions shared_options;
  shared_options.cwd = shared_out.path();
  RunOptions per_user_options;
  per_user_options.cwd = per_user_out.path();
  per_user_options.program = TESSELLA_PROGRAM_PER_USER;
  for (const auto& args : forms) {
    SCOPED_TRACE(args.back() + " " + args[2]);
    const std::string expected = test_support::RunCliOn(shared.server_folder(), args, shared_options);
    if (&args == &forms.front()) {
      EXPECT_EQ(expected.substr(0, 20), "movie information:\r\n");
    }
    EXPECT_EQ(test_support::RunCliOn(per_user.server_folder(), args, per_user_options), expected);
  }
  EXPECT_EQ(test_support::RunCliOn(per_user.server_folder(), forms[10], per_user_options),
            "The user or password is incorrect.\r\n");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(shared_out.path())) {
    written.push_back(entry.path().filename().string());
    EXPECT_EQ(ReadFile(per_user_out.path() / written.back()), ReadFile(entry.path())) << written.back();
  }
  EXPECT_EQ(written.size(), 7u);
  // Every export logged once, as anna173.
  const auto log_texts = [](const test_support::SqlRows& rows) {
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.push_back(row.at(0) + " " + row.at(3));
    return texts;
  };
  EXPECT_EQ(log_texts(per_user.LogRows()), log_texts(shared.LogRows()));
  EXPECT_EQ(per_user.LogRows().size(), 7u);

  // As anna173 with any client: only her own row, no way to the table behind it, and a
  // log row for bob173 becomes hers.
  MYSQL* anna = mysql_init(nullptr);
  const std::string schema = test_support::ChapterSchema(per_user.server_folder());
  ASSERT_NE(mysql_real_connect(anna, "localhost", "anna173", "Anna's pw", schema.c_str(), 0,
                               per_user_server.socket().c_str(), 0),
            nullptr)
      << mysql_error(anna);
  ASSERT_EQ(mysql_query(anna, "SELECT uid,user FROM users"), 0) << mysql_error(anna);
  MYSQL_RES* result = mysql_store_result(anna);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(mysql_num_rows(result), 1u);
  MYSQL_ROW row = mysql_fetch_row(result);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::string(row[1]), "anna173");
  mysql_free_result(result);
  EXPECT_NE(mysql_query(anna, "SELECT * FROM user_rows"), 0);
  EXPECT_EQ(mysql_errno(anna), 1142u);
  EXPECT_EQ(mysql_query(anna,
                        "INSERT INTO logs (l_uid,datum,uhr,log) VALUES (1731,'2026-01-02','1',"
                        "'fid=1:down>CLI:ogg')"),
            0)
      << mysql_error(anna);
  mysql_close(anna);
  EXPECT_EQ(per_user.Root("SELECT l_uid FROM logs WHERE datum='2026-01-02';"), (test_support::SqlRows{{"1730"}}));
}

}  // namespace
