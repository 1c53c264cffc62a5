#include "db/server_trust.h"

namespace db {

bool UsesSystemCas(const Settings& settings) {
  return settings.tls_required && settings.tls_ca.empty() && settings.tls_fingerprint.empty();
}

ServerTrust::ServerTrust(const Settings& settings) : settings_(settings) {
  if (settings.tls_required && !settings.tls_ca.empty()) ca_file_ = platform::PrivateFile::Create(settings.tls_ca);
}

bool ServerTrust::Apply(const ClientLibrary& api, MYSQL* handle) const {
  const my_bool on = 1;
  const bool own_ca = !settings_.tls_ca.empty();
  const bool pinned = !settings_.tls_fingerprint.empty();
  const bool system_cas = UsesSystemCas(settings_);
  // TLS whenever the server offers it. Alone this is no protection: a server (or someone
  // in between) that offers no TLS gets the login in clear. Verifying the server makes
  // TLS required.
  bool accepted = api.options(handle, MYSQL_OPT_SSL_ENFORCE, &on) == 0;
  if (!settings_.tls_required) return accepted;
  if (own_ca) {
    // Only the settings' CA is loaded, not the system's whole bundle.
    accepted = accepted && ca_file_ && api.options(handle, MYSQL_OPT_SSL_CA, ca_file_->path().c_str()) == 0;
  }
  if (own_ca || system_cas) {
    // The chain and the host name. Without a CA of its own Connector/C's OpenSSL takes
    // the system's bundle, its Schannel the Windows certificate store.
    accepted = accepted && api.options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on) == 0;
  }
  // A fingerprint also makes the library refuse a server without TLS.
  if (pinned)
    accepted = accepted && api.options(handle, MARIADB_OPT_TLS_PEER_FP, settings_.tls_fingerprint.c_str()) == 0;
  return accepted;
}

bool ServerTrust::Holds(const ClientLibrary& api, MYSQL* handle) const {
  return !settings_.tls_required || api.get_ssl_cipher(handle) != nullptr;
}

}  // namespace db
