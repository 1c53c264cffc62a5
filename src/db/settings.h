// The settings a run talks to the chapter database with: the built-in ones (built_in_settings.h)
// with whatever the site settings file changes, which app reads and hands to the database
// context. A value: a test makes one of its own.
#pragma once

#include <chrono>
#include <string>

#include "db/built_in_settings.h"

namespace db {

// Far above what a real server under load needs to start an answer (a busy cluster node
// answers within a few seconds); a server silent for longer is taken for gone.
inline constexpr unsigned kDefaultTimeoutSeconds = 30;
inline constexpr unsigned kMostTimeoutSeconds = 300;

struct Settings {
  // One server, or a comma list of servers (a cluster), each "host" or "host:port".
  std::string host;
  // The port of every server in `host` named without one; 0: the client library's default.
  unsigned port = 0;
  // The schema's name; in the shared mode also the account the program logs in with.
  std::string account;
  std::string password;
  // True: every user connects with their own database account (user name and password
  // from the command line); false: everyone shares `account`.
  bool per_user_accounts = false;
  // False only for a server without TLS: TLS is then used when the server offers it, and
  // the server is not verified.
  bool tls_required = true;
  // The PEM text of the CA that signed the server's certificate; empty: the system's
  // trusted CAs (unless a fingerprint pins the server).
  std::string tls_ca;
  // Where the CA comes from, for --version: empty for the one built in, else its file.
  std::string tls_ca_file;
  // The server certificate's fingerprint; empty: no pin.
  std::string tls_fingerprint;
  // The longest the program waits for the server to send or take a byte (the silence
  // limit); one exchange, a connect with its login or a statement with all its results,
  // ends after twice that, however the server trickles its answer.
  unsigned timeout_seconds = kDefaultTimeoutSeconds;
  // The longest one exchange with the server may take.
  std::chrono::seconds ExchangeLimit() const { return std::chrono::seconds(2 * timeout_seconds); }
  // Why these settings must not be used (a site settings file that was refused), as the
  // cause of "Server connect failed."; empty when they can be.
  std::string unusable;
};

// The built-in settings as a value.
Settings SettingsOf(const BuiltInSettings& built_in);

}  // namespace db
