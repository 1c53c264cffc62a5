#include "app/application.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_forms.h"
#include "app/command_line.h"
#include "app/database_mode.h"
#include "app/disc_match.h"
#include "app/disc_path.h"
#include "app/help.h"
#include "app/options.h"
#include "app/site_settings.h"
#include "app/version.h"
#include "bluray/playlist_listings.h"
#include "bluray/playlist_reader.h"
#include "common/console.h"
#include "common/error.h"
#include "common/integer.h"
#include "common/text.h"
#include "db/built_in_settings.h"
#include "db/client_library.h"
#include "db/server_trust.h"
#include "dvd/chapter_extraction.h"
#include "dvd/dvd_listings.h"
#include "exports/chapter_exports.h"
#include "io/disc_files.h"
#include "platform/files.h"
#include "platform/process.h"

namespace app {

namespace {

using common::StartsWith;
using common::SystemToUtf8;
using common::WriteLine;
using exports::ChapterFileFormat;
using exports::Credentials;

// Where an escaped exception is reported to have arisen; any eight hex digits serve.
constexpr unsigned kOperationErrorAddress = 0x00401000;
constexpr size_t kReportLimit = 255;

// The parameter counts of the disc-mode forms. Each form's export option is its last
// parameter; the named exports add "--user=", "--pass=" and "--mid=".
constexpr int kDiscListing = 1;            // disc
constexpr int kDvdTitleSetListing = 2;     // disc, title set
constexpr int kDvdTitleListing = 3;        // disc, title set, title
constexpr int kDvdExport = 4;              // disc, title set, title, export option
constexpr int kDvdNamedExport = 7;         // ... and the three database parameters
constexpr int kBlurayPlaylistListing = 2;  // disc, playlist
constexpr int kBlurayExport = 3;           // disc, playlist, export option
constexpr int kBlurayNamedExport = 6;      // ... and the three database parameters
// Database mode: "--user=", "--pass=", the work ("--mid=", "--range=", "--title="), then
// the export option of a movie.
constexpr int kDatabaseWorkPosition = 3;
constexpr int kDatabaseExportPosition = 4;

// The chapter file that an export option ("--ogg=..." or "--xml=...") asks for.
std::optional<ChapterFileFormat> RequestedFormat(const std::string& export_option) {
  if (StartsWith(export_option, "--ogg=")) return ChapterFileFormat::kOgg;
  if (StartsWith(export_option, "--xml=")) return ChapterFileFormat::kXml;
  return std::nullopt;
}

// The output name given with the format's option, in UTF-8.
std::string OutputName(const CommandLine& command_line, ChapterFileFormat format) {
  return common::SystemNameToUtf8(OptionValue(command_line, format == ChapterFileFormat::kOgg ? "ogg" : "xml"));
}

// The environment variable that holds the password when "--pass=" is left empty: every user
// of the machine can read a process's command line, only its owner and root its
// environment.
constexpr const char* kPasswordVariable = "TESSELLA_PASSWORD";

// "--user=", "--pass=" and "--mid=", wherever they stand (the last of each counts).
Credentials ReadCredentials(const CommandLine& command_line) {
  std::string password = OptionValue(command_line, "pass");
  if (password.empty()) password = platform::EnvironmentValue(kPasswordVariable).value_or("");
  return {SystemToUtf8(OptionValue(command_line, "user")), SystemToUtf8(password), OptionValue(command_line, "mid")};
}

// The readers an export calls once it is ready for the chapter list.
std::function<chapters::ChapterTimeList()> ReadDvdTitle(const io::DiscFiles& files, const std::string& ifo_path,
                                                        std::int32_t title) {
  return [&files, ifo_path, title] { return dvd::ExtractDvdTitleChapters(files.Load(ifo_path), title); };
}

std::function<chapters::ChapterTimeList()> ReadPlaylist(const io::DiscFiles& files, const std::string& playlist_path) {
  return [&files, playlist_path] { return bluray::ReadPlaylistChapters(files, playlist_path); };
}

}  // namespace

TtessellaPilotCLI::TtessellaPilotCLI(CommandLine command_line)
    : command_line_(std::move(command_line)),
      site_(LoadSiteSettings(db::BuiltIn())),
      database_(site_.settings, db::LoadClientLibrary, common::WriteNotice) {
  // The client library's OpenSSL parses the system's whole CA bundle for each connection
  // (about 20 ms) unless SSL_CERT_FILE names another. When the settings trust nothing of
  // the system's, an empty name spares that; Schannel reads no such variable. Set once,
  // here, before anything is loaded.
  if (!db::UsesSystemCas(site_.settings)) platform::SetProcessEnvironment("SSL_CERT_FILE", "");
}

bool IsDrivePath(const std::string& text) { return platform::IsDrivePath(text); }

void ReportException(const std::exception& error, unsigned address) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", address);
  std::string message = error.what();
  if (message.empty() || message.back() != '.') message += '.';
  // The line break after the address is the report's own; the message's are not.
  std::string text = std::string("exception at ") + hex + ":\n" + common::Printable(message);
  common::WriteLineAsIs(common::FirstCharacters(text, kReportLimit));
  common::NoteFailure();
  common::WriteCauseOf(error);
}

void TtessellaPilotCLI::Run() {
  while (!stop_) {
    try {
      RunCommandLine();
    } catch (const std::exception& error) {
      ReportException(error, kOperationErrorAddress);
      stop_ = true;
    }
  }
}

void TtessellaPilotCLI::RunCommandLine() {
  std::string error = ValidateOptions(command_line_, kShortOptions, kLongOptions);
  if (!error.empty()) {
    ReportException(common::Error(error), 0);
    stop_ = true;
    return;
  }
  if (OptionPresent(command_line_, 'h', "help")) {
    ShowHelp();
  } else if (OptionPresent(command_line_, 'a', "anleitung")) {
    ShowGermanHelp();
  } else if (OptionPresent(command_line_, "version")) {
    ShowVersion(site_);
  } else if (StartsWith(command_line_.Parameter(1), "--user=")) {
    RunDatabaseMode();
  } else {
    RunDiscMode();
  }
  stop_ = true;
}

void TtessellaPilotCLI::RunDatabaseMode() {
  if (!CheckDatabaseParameters(command_line_)) return;
  const Credentials credentials = ReadCredentials(command_line_);
  if (StartsWith(command_line_.Parameter(kDatabaseWorkPosition), "--match=")) {
    RunDiscMatch(database_, credentials, SystemToUtf8(OptionValue(command_line_, "match")));
    return;
  }
  // Parameter 3 names one of the three; when several are given, the title wins over the
  // range and the range over the movie number.
  std::string value = credentials.movie_id;
  DatabaseWork work = DatabaseWork::kMovie;
  if (OptionPresent(command_line_, "title")) {
    value = SystemToUtf8(OptionValue(command_line_, "title"));
    work = DatabaseWork::kTitle;
  } else if (OptionPresent(command_line_, "range")) {
    value = OptionValue(command_line_, "range");
    work = DatabaseWork::kRange;
  }
  MovieRequest request = ParseMovieRequest(SystemToUtf8(command_line_.Parameter(kDatabaseExportPosition)));
  if (request.kind == MovieRequest::Kind::kNothing) request.nothing_cause = ExplainMovieRequest(command_line_);
  RunDatabaseWork(database_, uids_, credentials.user, credentials.password, value, work, request);
}

void TtessellaPilotCLI::RunDiscMode() {
  const std::string disc_path = common::SystemNameToUtf8(command_line_.Parameter(1));
  if (!IsDrivePath(disc_path)) {
    common::WriteCause(ExplainNoDiscPath(command_line_));
    return;
  }
  const int count = command_line_.ParameterCount();
  const OpenedDisc disc = OpenDisc(disc_path);
  if (disc.structure == DiscStructure::kDvd) {
    RunDvdCases(disc.files(), disc.folder, count);
  } else if (disc.structure == DiscStructure::kBluray) {
    if (count == kDiscListing) {
      bluray::ListPlaylists(disc.files(), disc.folder, WriteLine);
    } else {
      RunBlurayCases(disc.files(), disc.folder, count);
    }
  }
}

bool TtessellaPilotCLI::CheckDiscFile(const io::DiscFiles& files, const std::string& folder,
                                      const std::string& file_name, const std::string& extension) const {
  const bool found = extension == ".IFO" ? dvd::CheckIfoFile(files, file_name, common::WriteFailureLine)
                                         : bluray::CheckPlaylistFile(files, file_name, common::WriteFailureLine);
  if (!found) common::WriteCause(DescribeMissingDiscFile(files, folder, command_line_.Parameter(2), extension));
  return found;
}

bool TtessellaPilotCLI::CheckTitle(std::int32_t title) const {
  if (dvd::CheckTitleNumber(title, common::WriteFailureLine)) return true;
  common::WriteCause("parameter 3 \"" + SystemToUtf8(command_line_.Parameter(3)) +
                     "\" is no title number: give a whole number from 1 up (the title set's listing shows them)");
  return false;
}

std::optional<ChapterFileFormat> TtessellaPilotCLI::ExportChoice(int position) const {
  const auto format = RequestedFormat(command_line_.Parameter(position));
  if (!format) common::WriteCause(ExplainExportChoice(command_line_, position));
  return format;
}

void TtessellaPilotCLI::RunDvdCases(const io::DiscFiles& files, const std::string& folder, int count) {
  const std::string file_name = ResolveDiscFile(files, folder, command_line_.Parameter(2) + ".IFO");
  const std::int32_t title = common::ToIntegerOr(command_line_.Parameter(3), -1);
  const auto check_file = [&] { return CheckDiscFile(files, folder, file_name, ".IFO"); };
  switch (count) {
    case kDiscListing: {
      const std::vector<std::string> title_sets = dvd::FindTitleSets(files, folder);
      common::RunPrintingFailure([&] { dvd::ListDvdTitleSets(files, title_sets, WriteLine); });
      break;
    }
    case kDvdTitleSetListing:
      if (!check_file()) return;
      common::RunPrintingFailure([&] { dvd::ShowTitleSet(files, file_name, WriteLine); });
      break;
    case kDvdTitleListing:
      if (!check_file() || !CheckTitle(title)) return;
      common::RunPrintingFailure([&] { dvd::ShowDvdTitleChapters(files, file_name, title, WriteLine); });
      break;
    case kDvdExport: {
      if (!check_file() || !CheckTitle(title)) return;
      if (const auto format = ExportChoice(kDvdExport)) {
        exports::ExportDiscChapters(uids_, *format, ReadDvdTitle(files, file_name, title),
                                    OutputName(command_line_, *format));
      }
      break;
    }
    case kDvdNamedExport: {
      if (!check_file() || !CheckMySqlLibrary() || !CheckTitle(title)) return;
      const auto format = ExportChoice(kDvdExport);
      const Credentials credentials = ReadCredentials(command_line_);
      if (format && CheckMovieId(credentials.movie_id)) {
        exports::ExportDiscChaptersNamed(database_, uids_, *format, ReadDvdTitle(files, file_name, title),
                                         OutputName(command_line_, *format), credentials, "DVD");
      }
      break;
    }
    default:
      common::WriteCause(ExplainUnknownForm(true, command_line_));
      break;
  }
}

void TtessellaPilotCLI::RunBlurayCases(const io::DiscFiles& files, const std::string& folder, int count) {
  const std::string file_name = ResolveDiscFile(files, folder, command_line_.Parameter(2) + ".mpls");
  switch (count) {
    case kBlurayPlaylistListing:
      if (!CheckDiscFile(files, folder, file_name, ".mpls")) return;
      bluray::ShowPlaylist(files, file_name, WriteLine);
      break;
    case kBlurayExport:
      if (!CheckDiscFile(files, folder, file_name, ".mpls")) return;
      if (const auto format = ExportChoice(kBlurayExport)) {
        exports::ExportDiscChapters(uids_, *format, ReadPlaylist(files, file_name), OutputName(command_line_, *format));
      }
      break;
    case kBlurayNamedExport: {
      if (!CheckMySqlLibrary() || !CheckNamedExportParameters(command_line_)) return;
      const auto format = ExportChoice(kBlurayExport);
      const Credentials credentials = ReadCredentials(command_line_);
      if (format && CheckMovieId(credentials.movie_id)) {
        exports::ExportDiscChaptersNamed(database_, uids_, *format, ReadPlaylist(files, file_name),
                                         OutputName(command_line_, *format), credentials, "BD");
      }
      break;
    }
    default:
      common::WriteCause(ExplainUnknownForm(false, command_line_));
      break;
  }
}

}  // namespace app
