/*
 * Builds the --version report from one SiteSettings value. Each helper turns one part of it into a
 * single line, and ShowVersion writes those lines in a fixed order, then sends a refused file's
 * cause to standard error. No line reads the password field.
 */
#include "app/version.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "db/server_list.h"
#include "platform/process.h"

namespace app {

namespace {

std::string SettingsFileLine(const SiteSettings& site) {
  // An empty path means the program's own folder was unknown.
  const std::string file = site.path.empty() ? std::string("(no path)") : site.path;
  switch (site.state) {
    case SiteSettings::State::kUsed:
      return "Site settings: " + file + " (used)";
    case SiteSettings::State::kRefused:
      return "Site settings: " + file + " (refused: " + site.refusal + ")";
    // Breaks out of the switch so that the return below also covers any value the switch does not
    // name.
    case SiteSettings::State::kNotThere:
      break;
  }
  return "Site settings: " + file + " (not there: the built-in settings apply)";
}

std::string ServersLine(const db::Settings& settings) {
  std::string line = "Servers:";
  for (const db::ServerAddress& server : db::ParseServerList(settings.host, settings.port)) {
    // Only a host that itself holds ":" and has a port of its own is bracketed. For example, host
    // "::1" with port 5432 gives " [::1]:5432", and without a port it stays "::1".
    const bool bracketed = server.port != 0 && server.host.find(':') != std::string::npos;
    line += " " + (bracketed ? "[" + server.host + "]" : server.host);
    // Port 0 stands for the library's default, so no number is printed.
    line += server.port != 0 ? ":" + std::to_string(server.port) : std::string(" (the client library's default port)");
  }
  return line;
}

std::string AccountLine(const db::Settings& settings) {
  // The account field still names the schema when users sign in with their own accounts.
  if (settings.per_user_accounts) return "Account: each user's own (per-user), schema " + settings.account;
  return "Account: " + settings.account + " (shared), schema " + settings.account;
}

std::string TrustLine(const db::Settings& settings) {
  if (!settings.tls_required) return "TLS: not required, the server not verified (insecure-plain)";
  // This tests the CA's content, not its file name. A CA built into the program has content but an
  // empty tls_ca_file.
  const bool own_ca = !settings.tls_ca.empty();
  const bool pinned = !settings.tls_fingerprint.empty();
  std::string line = "TLS: required";
  if (own_ca) {
    line +=
        ", the server verified against " + (settings.tls_ca_file.empty() ? std::string("the CA built into the program")
                                                                         : "the CA in " + settings.tls_ca_file);
  }
  if (pinned) line += ", the server pinned to the fingerprint " + settings.tls_fingerprint;
  // This clause appears only with neither a CA nor a fingerprint; with both, both clauses appear.
  if (!own_ca && !pinned) line += ", the server verified against the system's trusted CAs";
  return line;
}

std::string TimeoutLine(const db::Settings& settings) {
  return "Timeout: " + std::to_string(settings.timeout_seconds) + " s of silence from the server, " +
         std::to_string(settings.ExchangeLimit().count()) + " s for one connect or statement";
}

}  // namespace

void ShowVersion(const SiteSettings& site) {
  const std::vector<std::string> lines = {
      std::string("tessellaPilotCLI ") + TESSELLA_VERSION,
      std::string("System: ") + platform::kSystemName,
      SettingsFileLine(site),
      ServersLine(site.settings),
      AccountLine(site.settings),
      TrustLine(site.settings),
      TimeoutLine(site.settings),
  };
  for (const std::string& line : lines) common::WriteLine(line);
  // Only for kRefused. The cause text is the one kept in settings.unusable.
  if (site.state == SiteSettings::State::kRefused) common::WriteCause(site.settings.unusable);
}

}  // namespace app
