#include "db/server_trust.h"

#include "platform/process.h"

namespace db {

namespace {

bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

ServerTrust::ServerTrust(const BuiltInSettings& settings) : settings_(settings) {
  if (settings.tls_required && HasText(settings.tls_ca)) ca_file_ = platform::PrivateFile::Create(settings.tls_ca);
}

bool ServerTrust::Apply(const ClientLibrary& api, MYSQL* handle) const {
  const my_bool on = 1;
  const bool own_ca = HasText(settings_.tls_ca);
  const bool pinned = HasText(settings_.tls_fingerprint);
  const bool system_cas = settings_.tls_required && !own_ca && !pinned;
  if (!own_ca && !system_cas) {
    // Nothing is verified against the system's CAs, yet OpenSSL would still parse their
    // whole bundle (about 20 ms) for each connection: an empty bundle name spares that.
    // Schannel reads no such variable.
    platform::SetProcessEnvironment("SSL_CERT_FILE", "");
  }
  // TLS whenever the server offers it. Alone this is no protection: a server (or someone
  // in between) that offers no TLS gets the login in clear. Verifying the server makes
  // TLS required.
  bool accepted = api.options(handle, MYSQL_OPT_SSL_ENFORCE, &on) == 0;
  if (!settings_.tls_required) return accepted;
  if (own_ca) {
    // Only the built-in CA is loaded, not the system's whole bundle.
    accepted = accepted && ca_file_ && api.options(handle, MYSQL_OPT_SSL_CA, ca_file_->path().c_str()) == 0;
  }
  if (own_ca || system_cas) {
    // The chain and the host name. Without a CA of its own Connector/C's OpenSSL takes
    // the system's bundle, its Schannel the Windows certificate store.
    accepted = accepted && api.options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on) == 0;
  }
  // A fingerprint also makes the library refuse a server without TLS.
  if (pinned) accepted = accepted && api.options(handle, MARIADB_OPT_TLS_PEER_FP, settings_.tls_fingerprint) == 0;
  return accepted;
}

bool ServerTrust::Holds(const ClientLibrary& api, MYSQL* handle) const {
  return !settings_.tls_required || api.get_ssl_cipher(handle) != nullptr;
}

}  // namespace db
