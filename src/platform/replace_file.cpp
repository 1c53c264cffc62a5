// The replacement of output files: how a user's existing file is protected while a new
// one takes its place. The system-specific steps are in file_io_*.cpp and
// output_target_*.cpp.
#include "platform/file_io.h"
#include "platform/files.h"

namespace platform {

namespace {

ReplaceResult Replaced() { return {true, std::string()}; }

ReplaceResult Failed(const std::string& path, const std::string& why) {
  return {false, "cannot write \"" + path + "\": " + why};
}

// The folder as the user reads it: without its last separator, "." for the current one.
std::string ShownFolder(const std::string& folder) {
  if (folder.empty()) return ".";
  std::string shown = folder;
  while (shown.size() > 1 && shown.find_last_of(kFolderSeparators) == shown.size() - 1 &&
         shown[shown.size() - 2] != ':') {
    shown.pop_back();
  }
  return shown;
}

// Something other than a file stands under the name (or where its link leads).
ReplaceResult NoFile(const std::string& path, const OutputTarget& target) {
  const std::string what = target.is_folder ? "folder" : "file system entry that is no regular file";
  if (target.path == path) return {false, "\"" + path + "\" is a " + what};
  return {false, "\"" + path + "\" leads to the " + what + " \"" + target.path + "\""};
}

// Writes the file where it stands: for a writable file in a folder the user may not
// create files in.
ReplaceResult WriteInPlace(const std::string& path, const OutputTarget& target, std::string_view bytes) {
  const FileHandle file = OpenForRewrite(target);
  if (file == kNoFile) return Failed(path, LastErrorText());
  std::string why;
  if (!WriteAll(file, bytes)) why = LastErrorText();
  if (!CloseFile(file) && why.empty()) why = LastErrorText();
  if (!why.empty()) return Failed(path, why + " (written where it stands, so it may be incomplete)");
  return Replaced();
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string refusal;
  const std::optional<OutputTarget> target = FindOutputTarget(path, refusal);
  if (!target) return Failed(path, refusal);
  if (target->exists && !target->regular) return NoFile(path, *target);
  // The user's right to write the file decides, not the folder's.
  if (target->exists && !target->writable) return Failed(path, target->write_denied);

  constexpr int kAttempts = 100;
  std::string temporary;
  FileHandle file = kNoFile;
  CreateResult created = CreateResult::kFailed;
  for (int attempt = 0; attempt < kAttempts && file == kNoFile; ++attempt) {
    temporary = RandomTemporaryName();
    file = CreateNewFile(*target, temporary, created);
    if (created != CreateResult::kNameTaken) break;
  }
  if (file == kNoFile) {
    const std::string why = LastErrorText();
    if (target->exists && created == CreateResult::kDenied) return WriteInPlace(path, *target, bytes);
    return Failed(path, why + " (the folder " + ShownFolder(target->folder) + ")");
  }
  std::string why;
  if (!WriteAll(file, bytes)) why = LastErrorText();
  if (why.empty() && target->exists && !TakeOverOwnerAndMode(file, *target)) why = LastErrorText();
  if (!CloseFile(file) && why.empty()) why = LastErrorText();
  if (why.empty() && !MoveIntoPlace(*target, temporary)) why = LastErrorText();
  if (!why.empty()) {
    RemoveFile(*target, temporary);
    return Failed(path, why);
  }
  return Replaced();
}

}  // namespace platform
