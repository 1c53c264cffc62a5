/*
 * Turns the built-in connection settings into a Settings value by copying each field across.
 * tls_ca_file, timeout_seconds and unusable keep their defaults, so an empty tls_ca_file reports
 * the built-in CA.
 */
#include "db/settings.h"

namespace db {

Settings SettingsOf(const BuiltInSettings& built_in) {
  Settings settings;
  settings.host = built_in.host;
  settings.port = built_in.port;
  settings.account = built_in.account;
  settings.password = built_in.password;
  settings.per_user_accounts = built_in.per_user_accounts;
  settings.tls_required = built_in.tls_required;
  settings.tls_ca = built_in.tls_ca;
  settings.tls_fingerprint = built_in.tls_fingerprint;
  return settings;
}

}  // namespace db
