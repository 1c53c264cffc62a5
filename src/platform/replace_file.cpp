// The replacement of output files: how a user's existing file is protected while a new
// one takes its place. The system-specific steps are in file_io_*.cpp and
// output_target_*.cpp.
#include "platform/file_io.h"
#include "platform/files.h"

namespace platform {

namespace {

// Writes the file where it stands: for a writable file in a folder the user may not
// create files in.
bool WriteInPlace(const std::string& path, std::string_view bytes) {
  const FileHandle file = OpenForRewrite(path);
  if (file == kNoFile) return false;
  const bool written = WriteAll(file, bytes);
  return CloseFile(file) && written;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::optional<OutputTarget> target = FindOutputTarget(path);
  if (!target) return false;
  if (target->exists && !target->regular) return false;
  // The user's right to write the file decides, not the folder's.
  if (target->exists && !target->writable) return false;

  const std::string folder = FolderOf(target->path);
  constexpr int kAttempts = 100;
  std::string temporary;
  FileHandle file = kNoFile;
  CreateResult created = CreateResult::kFailed;
  for (int attempt = 0; attempt < kAttempts && file == kNoFile; ++attempt) {
    temporary = folder + RandomTemporaryName();
    file = CreateNewFile(temporary, target->exists, created);
    if (created != CreateResult::kNameTaken) break;
  }
  if (file == kNoFile) {
    if (target->exists && created == CreateResult::kDenied) return WriteInPlace(target->path, bytes);
    return false;
  }
  bool written = WriteAll(file, bytes);
  if (written && target->exists) written = TakeOverOwnerAndMode(file, *target);
  if (!CloseFile(file)) written = false;
  if (!written || !MoveIntoPlace(temporary, *target)) {
    RemoveFile(temporary);
    return false;
  }
  return true;
}

}  // namespace platform
