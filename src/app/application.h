// The application object: one run step that reads the command line and hands the work to
// exactly one help text, the version, the database mode, or one disc listing or export. It
// owns what the run's work shares and hands it down: the command line, the site settings,
// the database context and the chapter-UID sequence.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/site_settings.h"
#include "chapters/chapter_uid.h"
#include "common/console.h"
#include "db/database_context.h"
#include "exports/output_file.h"
#include "io/disc_files.h"

namespace app {

class TtessellaPilotCLI {
 public:
  // Reads the site settings file (nothing is printed about it until the database or
  // --version needs it).
  explicit TtessellaPilotCLI(CommandLine command_line);

  // Runs RunCommandLine until the stop flag is set (once); an exception escaping it is
  // reported and also stops the run.
  void Run();

  // Reads the command line and runs one operation. Sets the stop flag on every path.
  void RunCommandLine();

 private:
  void RunDatabaseMode();
  void RunDiscMode();
  void RunDvdCases(const io::DiscFiles& files, const std::string& folder, int count);
  void RunBlurayCases(const io::DiscFiles& files, const std::string& folder, int count);
  // The checks of the disc cases: each prints its fixed failure lines and the cause.
  bool CheckDiscFile(const io::DiscFiles& files, const std::string& folder, const std::string& file_name,
                     const std::string& extension) const;
  bool CheckTitle(std::int32_t title) const;
  // The export the parameter at `position` asks for; nullopt (with the cause) for none.
  std::optional<exports::ChapterFileFormat> ExportChoice(int position) const;

  const CommandLine command_line_;
  const SiteSettings site_;
  db::DatabaseContext database_;
  chapters::ChapterUidSequence uids_;
  bool stop_ = false;
};

// Prints "exception at XXXXXXXX:", a line feed and the message (ending in "."), cut to
// 255 characters, as one console line. `address` is 0 when no exception was in flight.
void ReportException(const std::exception& error, unsigned address);

// True when the text begins with a drive (Windows: a letter and ":"; elsewhere an
// absolute path).
bool IsDrivePath(const std::string& text);

}  // namespace app
