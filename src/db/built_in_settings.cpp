#include "db/built_in_settings.h"

#include <string_view>

namespace db {

const BuiltInSettings& BuiltIn() {
  static constexpr BuiltInSettings settings{TESSELLA_DB_HOST,
                                            TESSELLA_DB_ACCOUNT,
                                            TESSELLA_DB_PASSWORD,
                                            TESSELLA_DB_TLS_FINGERPRINT,
                                            std::string_view(TESSELLA_DB_ACCOUNTS) == "per-user",
                                            TESSELLA_DB_PORT};
  return settings;
}

}  // namespace db
