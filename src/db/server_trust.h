// How the connection makes sure that it talks to the chapter database's own server and
// never in clear. TLS is required and the server's certificate verified: its chain against
// the settings' CA (built into the program or named by the site settings file; without
// one, the system's trusted CAs) and its host name, or its fingerprint when the settings
// pin one. A server without TLS, or one whose certificate fails these checks, is refused
// by the client library before anything of the login is sent. Only settings for a server
// without TLS (insecure-plain) leave this out: TLS when the server offers it, nothing
// verified.
#pragma once

#include <mysql.h>

#include <optional>

#include "db/client_library.h"
#include "db/settings.h"
#include "platform/private_file.h"

namespace db {

// True when the settings verify the server against the system's trusted CAs. Otherwise
// the client library's OpenSSL need not parse the system's whole bundle (about 20 ms per
// connection), which app spares it by setting SSL_CERT_FILE to nothing, once, before the
// first connection.
bool UsesSystemCas(const Settings& settings);

class ServerTrust {
 public:
  // Prepares what the settings need: the CA as a file that the client library can read
  // (it takes only a file name), kept until the object goes.
  explicit ServerTrust(const Settings& settings);

  // Sets the handle's TLS options before connecting; false when one of them cannot be
  // set (a library without TLS, or no file for the CA): the program must then not
  // connect.
  bool Apply(const ClientLibrary& api, MYSQL* handle) const;

  // After connecting: false when the connection is not encrypted although the settings
  // require it (a client library that ignored the options).
  bool Holds(const ClientLibrary& api, MYSQL* handle) const;

 private:
  const Settings& settings_;
  std::optional<platform::PrivateFile> ca_file_;
};

}  // namespace db
