// Where an export writes its file and how the file is written: the name built from the
// output name or the default name in the program folder, and the whole content put in
// place at once.
#pragma once

#include <string>
#include <string_view>

namespace exports {

enum class ChapterFileFormat { kOgg, kXml };

// The output name followed by the extension (always appended, ".txt" gives ".txt.txt"),
// or, for an empty output name, the program folder followed by the default name. UTF-8.
std::string OutputFileName(std::string_view output_name, std::string_view extension, std::string_view default_name);

// The chapter file an export writes, in UTF-8: the output name followed by ".txt" (OGG)
// or ".xml", or for an empty output name the program folder followed by "chapter file
// OGG" or "chapter file matroska", `default_tag` (e.g. " mid=123") and the extension.
std::string ChapterFileName(ChapterFileFormat format, std::string_view output_name, std::string_view default_tag = "");

// Creates or replaces the file (name in the system code page) with the whole content at
// once, so a failure leaves no half-written file (unless only the file, not its folder,
// is writable: then it is written in place). Follows platform::ReplaceFile's rules for
// modes, links and read-only files. Fails with "Unable to create file "name"", with the
// system's reason as the cause ("cannot write "name": Permission denied (the folder /x)").
void WriteOutputFile(const std::string& system_file_name, std::string_view content);

}  // namespace exports
