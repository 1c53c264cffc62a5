// The chapter database every build talks to: endpoint, account, password, how the server
// is verified and the account mode, compiled in from the CMake cache, and where the site
// settings file that may change them at run time lies. They live in one small object of
// their own, so that a program built with other values differs from the default one in
// that object only.
#pragma once

namespace db {

struct BuiltInSettings {
  // One server, or a comma list of servers (a cluster), each "host" or "host:port".
  const char* host;
  // The schema's name; in the shared mode also the account the program logs in with.
  const char* account;
  const char* password;
  // The server certificate's fingerprint; empty: no pin.
  const char* tls_fingerprint;
  // True: every user connects with their own database account (user name and password
  // from the command line); false: everyone shares the built-in account.
  bool per_user_accounts;
  // The PEM text of the CA that signed the server's certificate; empty: the system's
  // trusted CAs (unless a fingerprint pins the server).
  const char* tls_ca;
  // False only in a build for a server without TLS: TLS is then used when the server
  // offers it, and the server is not verified.
  bool tls_required;
  // The port of every server in `host` named without one; 0: the client library's default.
  unsigned port;
  // The site settings file: a full path, or a bare file name looked for in the program's
  // own folder.
  const char* site_config;
};

const BuiltInSettings& BuiltIn();

}  // namespace db
