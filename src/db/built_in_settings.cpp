#include "db/built_in_settings.h"

#include <string_view>

namespace db {

namespace {

// The text of the CA file named at build time (TESSELLA_DB_TLS_CA), which the build writes
// into this include file as a string literal.
constexpr const char* kTlsCa =
#include "built_in_tls_ca.inc"
    ;

}  // namespace

const BuiltInSettings& BuiltIn() {
  static constexpr BuiltInSettings settings{TESSELLA_DB_HOST,
                                            TESSELLA_DB_ACCOUNT,
                                            TESSELLA_DB_PASSWORD,
                                            TESSELLA_DB_TLS_FINGERPRINT,
                                            std::string_view(TESSELLA_DB_ACCOUNTS) == "per-user",
                                            kTlsCa,
                                            std::string_view(TESSELLA_DB_TLS) != "insecure-plain",
                                            TESSELLA_DB_PORT,
                                            TESSELLA_SITE_CONFIG};
  return settings;
}

}  // namespace db
