/*
 * Builds the file name an export writes, from its output name or a default name in the program
 * folder, and writes the file through the platform layer, which turns a failed replace into the
 * program's error with the platform's reason as its cause.
 */
#include "exports/output_file.h"

#include "common/error.h"
#include "common/program_folder.h"
#include "platform/files.h"

namespace exports {

std::string OutputFileName(std::string_view output_name, std::string_view extension, std::string_view default_name) {
  // An empty output name selects the default name, which gets no extension here, so it must
  // already carry one.
  if (output_name.empty()) return common::ProgramFolder() + std::string(default_name);
  return std::string(output_name) + std::string(extension);
}

std::string ChapterFileName(ChapterFileFormat format, std::string_view output_name, std::string_view default_tag) {
  const bool ogg = format == ChapterFileFormat::kOgg;
  const std::string extension = ogg ? ".txt" : ".xml";
  // Example: OGG, tag " mid=123" and an empty output name give the program folder followed by
  // "chapter file OGG mid=123.txt".
  const std::string default_name =
      std::string(ogg ? "chapter file OGG" : "chapter file matroska") + std::string(default_tag) + extension;
  return OutputFileName(output_name, extension, default_name);
}

void WriteOutputFile(const std::string& system_file_name, std::string_view content) {
  const platform::ReplaceResult result = platform::ReplaceFile(system_file_name, content);
  if (!result) throw common::Error("Unable to create file \"" + system_file_name + "\"", result.failure);
}

}  // namespace exports
