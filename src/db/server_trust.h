// How the connection makes sure that it talks to the chapter database's own server and
// never in clear. TLS is required and the server's certificate verified: its chain against
// the CA built into the program (or, without one, the system's trusted CAs) and its host
// name, or its fingerprint when one is built in. A server without TLS, or one whose
// certificate fails these checks, is refused by the client library before anything of
// the login is sent. Only a build for a server without TLS (insecure-plain) leaves this
// out: it uses TLS when the server offers it and verifies nothing.
#pragma once

#include <mysql.h>

#include <optional>

#include "db/built_in_settings.h"
#include "db/client_library.h"
#include "platform/private_file.h"

namespace db {

class ServerTrust {
 public:
  // Prepares what the settings need: the built-in CA as a file that the client library
  // can read (it takes only a file name), kept until the object goes.
  explicit ServerTrust(const BuiltInSettings& settings);

  // Sets the handle's TLS options before connecting; false when one of them cannot be
  // set (a library without TLS, or no file for the CA): the program must then not
  // connect.
  bool Apply(const ClientLibrary& api, MYSQL* handle) const;

  // After connecting: false when the connection is not encrypted although the settings
  // require it (a client library that ignored the options).
  bool Holds(const ClientLibrary& api, MYSQL* handle) const;

 private:
  const BuiltInSettings& settings_;
  std::optional<platform::PrivateFile> ca_file_;
};

}  // namespace db
