// The site settings file: "name = value" lines by which a site gives its programs another
// chapter database, account or trust at run time, without a build of its own. The file
// stands where the build says (TESSELLA_SITE_CONFIG: /etc/tessellapilotcli/site.conf on
// Linux, site.conf in the program's folder on Windows). It is trusted as the client
// library is, only more strictly: when it, or a folder on the way to it, can be changed by
// anyone but root and the user (a sticky folder such as /tmp counts as changeable), it is
// refused, and so is the database, rather than talking to servers someone else named.
#pragma once

#include <string>
#include <string_view>

#include "db/built_in_settings.h"
#include "db/settings.h"

namespace app {

// The names a settings file may give, each at most once:
//   host             a server or a comma list of servers, "host" or "host:port"
//   port             the port of the servers named without one (0: the library's default)
//   account          the account and schema (letters a-z, digits, "_")
//   password         the account's password (ignored with per-user accounts)
//   accounts         shared | per-user
//   tls              verify | insecure-plain
//   ca           the full path of a PEM file of the CA; empty: the system's trusted CAs
//   fingerprint  the server certificate's fingerprint (hex digits and ":"); empty: none
// Blank lines and lines beginning with "#" or ";" are comments. Blanks around names and
// values are dropped.
inline constexpr std::string_view kSiteSettingNames =
    "host, port, account, password, accounts, tls, ca, fingerprint, timeout";

// Applies the text of a settings file to `settings`: empty when every line is good, else
// what is wrong with the first bad line ("line 3: ..."), naming no password. A ca line
// only names the file (`settings.tls_ca_file`, `ca` emptied); the caller reads it.
std::string ApplySettingsText(std::string_view text, db::Settings& settings);

// The run's database settings and what became of the site settings file.
struct SiteSettings {
  enum class State { kNotThere, kUsed, kRefused };
  State state = State::kNotThere;
  // The file looked for, in UTF-8; empty when the program's own folder is unknown.
  std::string path;
  // For kRefused: why, in plain words.
  std::string refusal;
  // The built-in settings, changed by the file when it is used; with a refused file they
  // are marked unusable (db::Settings::unusable) and the database is not reached.
  db::Settings settings;
};

// Looks for the site settings file that `built_in` names, judges it and the CA file it
// names as trusted or not, and reads them.
SiteSettings LoadSiteSettings(const db::BuiltInSettings& built_in);

}  // namespace app
