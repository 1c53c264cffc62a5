/*
 * Builds the database settings from the built-in values and an optional site settings file.
 * LoadSiteSettings reads the file only after platform::UntrustedReason accepts it, within a size
 * limit. It applies the file's "name = value" lines to a copy and then loads any named CA file the
 * same way. The copy replaces the built-in settings only if every step succeeds. A missing file
 * leaves the built-in settings in use; any other failure marks the result refused and puts the
 * reason in settings.unusable.
 */
#include "app/site_settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/program_folder.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/library.h"

namespace app {

namespace {

// Far above any real settings file or CA bundle; a larger file is no such file.
constexpr std::size_t kMostSettingsBytes = std::size_t{64} * 1024;
constexpr std::size_t kMostCaBytes = std::size_t{1024} * 1024;
constexpr unsigned kMostPort = 65535;

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Bytes below 0x20 and DEL count as control characters; bytes from 0x80 up, as in UTF-8, do
    // not.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool AllOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// A decimal number from `least` to `most`, digits only.
std::optional<unsigned> DecimalNumber(std::string_view text, unsigned least, unsigned most) {
  // Nine digits at most keeps the value below one billion, so std::stoul cannot overflow and the
  // cast to unsigned loses nothing. "0080" reads as 80.
  if (text.empty() || text.size() > 9 || !AllOf(text, "0123456789")) return std::nullopt;
  const auto number = static_cast<unsigned>(std::stoul(std::string(text)));
  if (number < least || number > most) return std::nullopt;
  return number;
}

// One choice of two words: the first sets `flag` to `first_means`.
std::string Choose(std::string_view name, std::string_view value, std::string_view first, std::string_view second,
                   bool first_means, bool& flag) {
  if (value != first && value != second) {
    return std::string(name) + " must be " + std::string(first) + " or " + std::string(second) + ", not \"" +
           std::string(value) + "\"";
  }
  // For tls, "verify" sets tls_required to true and "insecure-plain" sets it to false. Any other
  // word leaves the flag untouched and returns the error.
  flag = value == first ? first_means : !first_means;
  return std::string();
}

// Sets one named value; empty, or what is wrong with it.
std::string ApplySetting(std::string_view name, std::string_view value, db::Settings& settings) {
  if (name == "host") {
    // Values arrive here already trimmed, so "host =" comes in empty and is refused.
    if (value.empty() || HasControlCharacter(value)) return "host must name a server";
    settings.host = value;
  } else if (name == "port") {
    const std::optional<unsigned> port = DecimalNumber(value, 0, kMostPort);
    if (!port) return "port must be a number from 0 to 65535, not \"" + std::string(value) + "\"";
    settings.port = *port;
  } else if (name == "account") {
    // Only the exact lower-case set passes, so "Admin" or a 65-character name is refused.
    if (value.empty() || value.size() > 64 || !AllOf(value, "abcdefghijklmnopqrstuvwxyz0123456789_")) {
      return "account must be 1 to 64 lower-case letters, digits or \"_\"";
    }
    settings.account = value;
  } else if (name == "password") {
    // The value itself is never repeated: it is the real one.
    if (HasControlCharacter(value)) return "password holds a control character";
    settings.password = value;
  } else if (name == "accounts") {
    return Choose(name, value, "per-user", "shared", true, settings.per_user_accounts);
  } else if (name == "tls") {
    return Choose(name, value, "verify", "insecure-plain", true, settings.tls_required);
  } else if (name == "ca") {
    // Setting ca clears any CA text already held; LoadSiteSettings later fills tls_ca through
    // ReadCaFile. An empty value names no file.
    if (!value.empty() && !platform::IsDrivePath(value)) return "ca must be a full path or empty";
    settings.tls_ca.clear();
    settings.tls_ca_file = value;
  } else if (name == "fingerprint") {
    if (!AllOf(value, "0123456789abcdefABCDEF:")) return "fingerprint must be hex digits and \":\"";
    settings.tls_fingerprint = value;
  } else if (name == "timeout") {
    const std::optional<unsigned> seconds = DecimalNumber(value, 1, db::kMostTimeoutSeconds);
    if (!seconds) {
      return "timeout must be a number of seconds from 1 to " + std::to_string(db::kMostTimeoutSeconds) + ", not \"" +
             std::string(value) + "\"";
    }
    settings.timeout_seconds = *seconds;
  } else {
    return "unknown setting \"" + std::string(name) + "\" (known: " + std::string(kSiteSettingNames) + ")";
  }
  return std::string();
}

// Reads a file whose content decides whom the program trusts: only when no one but root
// and the user can change it. Empty, or why not.
std::string ReadTrustedFile(const std::string& path, std::size_t max_size, std::string& content) {
  // The trust check runs on the system-encoded path before any byte is read.
  const std::string system_path = common::Utf8ToSystem(path);
  std::string untrusted = platform::UntrustedReason(system_path);
  if (!untrusted.empty()) return untrusted;
  switch (platform::ReadWholeFile(system_path, max_size, content)) {
    case platform::ReadResult::kRead:
      return std::string();
    case platform::ReadResult::kTooLarge:
      // The limit is shown in whole KiB, so 65536 bytes shows as 64 KiB.
      return path + " is larger than " + std::to_string(max_size / 1024) + " KiB";
    case platform::ReadResult::kCannotOpen:
      break;
  }
  return path + " cannot be read";
}

// The CA file a settings file names, as PEM text of certificates; empty, or why not.
std::string ReadCaFile(db::Settings& settings) {
  std::string pem;
  const std::string failure = ReadTrustedFile(settings.tls_ca_file, kMostCaBytes, pem);
  if (!failure.empty()) return "its ca file: " + failure;
  // At least one certificate marker is required, and "PRIVATE KEY" anywhere in the text refuses
  // the whole file.
  if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos || pem.find("PRIVATE KEY") != std::string::npos) {
    return "its ca file " + settings.tls_ca_file + " is no PEM file of certificates (or holds a private key)";
  }
  settings.tls_ca = pem;
  return std::string();
}

// The settings file's path: a bare name lies in the program's folder.
std::string SettingsPath(const std::string& configured) {
  // Any "/" or "\" makes the value a path taken as given. An empty folder yields empty text, which
  // LoadSiteSettings turns into a refusal.
  if (configured.find_first_of("/\\") != std::string::npos) return configured;
  const std::string folder = common::ProgramFolder();
  return folder.empty() ? std::string() : folder + configured;
}

}  // namespace

std::string ApplySettingsText(std::string_view text, db::Settings& settings) {
  // Holds the names given so far, so a repeated name becomes an error instead of a silent
  // override.
  std::vector<std::string> seen;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Blank and comment lines are counted too, so errors point at the file's real line.
    ++number;
    // Dropping a trailing \r lets CRLF files parse the same way.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = common::TrimBlanks(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::string at = "line " + std::to_string(number) + ": ";
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return at + "no \"name = value\"";
    // Only the first "=" splits the line, so a password may itself contain "=".
    const std::string name(common::TrimBlanks(line.substr(0, equals)));
    for (const std::string& earlier : seen) {
      if (earlier == name) return at + name + " is given twice";
    }
    seen.push_back(name);
    // Settings are applied line by line, so an error leaves `settings` partly changed;
    // LoadSiteSettings passes a copy, which keeps its own settings untouched.
    if (const std::string wrong = ApplySetting(name, common::TrimBlanks(line.substr(equals + 1)), settings);
        !wrong.empty()) {
      return at + wrong;
    }
  }
  // This runs after all lines, so it holds whatever order tls, ca and fingerprint appear in.
  if (!settings.tls_required && (!settings.tls_ca_file.empty() || !settings.tls_fingerprint.empty())) {
    return "a CA or a fingerprint needs tls = verify, not insecure-plain";
  }
  return std::string();
}

SiteSettings LoadSiteSettings(const db::BuiltInSettings& built_in) {
  SiteSettings site;
  site.settings = db::SettingsOf(built_in);
  site.path = SettingsPath(built_in.site_config);
  if (site.path.empty()) {
    site.refusal =
        "the program's own folder is unknown, so there is nowhere to look for " + std::string(built_in.site_config);
  } else if (platform::InspectPath(common::Utf8ToSystem(site.path)).kind == platform::PathFacts::Kind::kMissing) {
    // No file at all is not an error: the built-in settings stay, with the state as constructed.
    return site;
  } else {
    std::string text;
    db::Settings changed = site.settings;
    // Each later step runs only while refusal is still empty, so the first failure is the one
    // reported.
    site.refusal = ReadTrustedFile(site.path, kMostSettingsBytes, text);
    if (site.refusal.empty()) site.refusal = ApplySettingsText(text, changed);
    if (site.refusal.empty() && !changed.tls_ca_file.empty()) site.refusal = ReadCaFile(changed);
    if (site.refusal.empty()) {
      site.state = SiteSettings::State::kUsed;
      site.settings = changed;
      return site;
    }
  }
  site.state = SiteSettings::State::kRefused;
  // site.settings still holds the built-in values, but unusable carries the reason, including the
  // path when it is known.
  site.settings.unusable =
      "the site settings file " + (site.path.empty() ? std::string() : site.path + " ") + "is refused: " + site.refusal;
  return site;
}

}  // namespace app
