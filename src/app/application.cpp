#include "app/application.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/disc_path.h"
#include "app/help.h"
#include "app/options.h"
#include "bluray/bluray_exports.h"
#include "bluray/bluray_named_exports.h"
#include "bluray/playlist_listings.h"
#include "common/console.h"
#include "common/error.h"
#include "common/integer.h"
#include "common/text.h"
#include "db/database_mode.h"
#include "dvd/dvd_exports.h"
#include "dvd/dvd_listings.h"
#include "dvd/dvd_named_exports.h"
#include "io/disc_files.h"
#include "platform/platform.h"

namespace app {

namespace {

using common::StartsWith;
using common::SystemToUtf8;
using common::WriteLine;

// Where an escaped exception is reported to have arisen; any eight hex digits serve.
constexpr unsigned kOperationErrorAddress = 0x00401000;
constexpr size_t kReportLimit = 255;

}  // namespace

bool IsDrivePath(const std::string& text) { return platform::IsDrivePath(text); }

void ReportException(const std::exception& error, unsigned address) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", address);
  std::string message = error.what();
  if (message.empty() || message.back() != '.') message += '.';
  std::string text = std::string("exception at ") + hex + ":\n" + message;
  if (text.size() > kReportLimit) text.resize(kReportLimit);
  WriteLine(text);
}

void TtessellaPilotCLI::Run() {
  while (!stop_) {
    try {
      RunCommandLine();
    } catch (const std::exception& error) {
      ReportException(error, kOperationErrorAddress);
      if (stop_on_exception_) stop_ = true;
    }
  }
}

void TtessellaPilotCLI::RunCommandLine() {
  std::string error = ValidateOptions(kShortOptions, kLongOptions);
  if (!error.empty()) {
    ReportException(common::Error(error), 0);
    stop_ = true;
    return;
  }
  if (OptionPresent('h', "help")) {
    ShowHelp();
  } else if (OptionPresent('a', "anleitung")) {
    ShowGermanHelp();
  } else if (StartsWith(Parameter(1), "--user=")) {
    RunDatabaseMode();
  } else {
    RunDiscMode();
  }
  stop_ = true;
}

void TtessellaPilotCLI::RunDatabaseMode() {
  if (!CheckDatabaseParameters()) return;
  std::string user = SystemToUtf8(OptionValue("user"));
  std::string password = SystemToUtf8(OptionValue("pass"));
  std::string value;
  std::string kind;
  if (OptionPresent("mid")) {
    value = OptionValue("mid");
    kind = "m";
  }
  if (OptionPresent("range")) {
    value = OptionValue("range");
    kind = "r";
  }
  if (OptionPresent("title")) {
    value = SystemToUtf8(OptionValue("title"));
    kind = "t";
  }
  db::RunDatabaseMode(user, password, value, kind, Parameter(4));
}

void TtessellaPilotCLI::RunDiscMode() {
  const std::string disc_path = SystemToUtf8(Parameter(1));
  if (!IsDrivePath(disc_path)) return;
  const int count = ParameterCount();
  // Chosen once: an image file or drive, or the file system.
  const std::unique_ptr<io::DiscFiles> image = OpenDiscImage(disc_path);
  const io::DiscFiles& files = image ? *image : io::FileSystem();
  const std::string structure = DetectDiscStructure(files, disc_path);
  if (structure == "DVD") {
    const std::string folder = ResolveDvdFolder(files, disc_path);
    RunDvdCases(files, folder, folder + Parameter(2) + ".IFO", count);
  } else if (structure == "Bluray") {
    const std::string folder = ResolveBlurayFolder(files, disc_path);
    if (count == 1) {
      bluray::ListPlaylists(files, folder);
    } else {
      RunBlurayCases(files, folder + Parameter(2) + ".mpls", count);
    }
  } else {
    WriteLine("No Bluray or DVD structure detected!");
  }
}

void TtessellaPilotCLI::RunDvdCases(const io::DiscFiles& files, const std::string& folder, const std::string& file_name,
                                    int count) {
  const std::int32_t title = common::ToIntegerOr(Parameter(3), -1);
  switch (count) {
    case 1:
      dvd::ListDvdTitleSets(files, folder);
      break;
    case 2:
      dvd::ShowTitleSet(files, file_name);
      break;
    case 3:
      dvd::ShowDvdTitleChapters(files, file_name, title);
      break;
    case 4: {
      if (!dvd::CheckIfoFile(files, file_name) || !dvd::CheckTitleNumber(title)) return;
      const std::string option = Parameter(4);
      if (StartsWith(option, "--ogg=")) dvd::ExportDvdOgg(files, file_name, SystemToUtf8(OptionValue("ogg")), title);
      if (StartsWith(option, "--xml=")) dvd::ExportDvdXml(files, file_name, SystemToUtf8(OptionValue("xml")), title);
      break;
    }
    case 7: {
      if (!dvd::CheckIfoFile(files, file_name) || !CheckMySqlLibrary() || !dvd::CheckTitleNumber(title)) return;
      const std::string user = SystemToUtf8(OptionValue("user"));
      const std::string password = SystemToUtf8(OptionValue("pass"));
      const std::string movie_id = OptionValue("mid");
      const std::string option = Parameter(4);
      if (StartsWith(option, "--ogg=")) {
        dvd::ExportDvdOggNamed(files, title, file_name, SystemToUtf8(OptionValue("ogg")), user, password, movie_id);
      }
      if (StartsWith(option, "--xml=")) {
        dvd::ExportDvdXmlNamed(files, title, file_name, SystemToUtf8(OptionValue("xml")), user, password, movie_id);
      }
      break;
    }
    default:
      break;
  }
}

void TtessellaPilotCLI::RunBlurayCases(const io::DiscFiles& files, const std::string& file_name, int count) {
  const std::string option = Parameter(3);
  switch (count) {
    case 2:
      bluray::ShowPlaylist(files, file_name);
      break;
    case 3:
      if (!bluray::CheckPlaylistFile(files, file_name)) return;
      if (StartsWith(option, "--ogg=")) bluray::ExportBlurayOgg(files, file_name, SystemToUtf8(OptionValue("ogg")));
      if (StartsWith(option, "--xml=")) bluray::ExportBlurayXml(files, file_name, SystemToUtf8(OptionValue("xml")));
      break;
    case 6: {
      if (!CheckMySqlLibrary() || !CheckNamedExportParameters()) return;
      const std::string user = SystemToUtf8(OptionValue("user"));
      const std::string password = SystemToUtf8(OptionValue("pass"));
      const std::string movie_id = OptionValue("mid");
      if (StartsWith(option, "--ogg=")) {
        bluray::ExportBlurayOggNamed(files, file_name, SystemToUtf8(OptionValue("ogg")), user, password, movie_id);
      }
      if (StartsWith(option, "--xml=")) {
        bluray::ExportBlurayXmlNamed(files, file_name, SystemToUtf8(OptionValue("xml")), user, password, movie_id);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace app
