// The UDF image reader on any bytes, through the disc-file interface as disc mode uses
// it: open, probe and list the structure folders, test and load every file found and a
// few that are not there. Only the program's errors may leave it, every name found is one
// path component, and no file read is larger than a disc file can be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "fuzz_input.h"
#include "io/udf_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string root = "/disc.iso/";
  const auto files = io::OpenUdfImageBytes(std::string(reinterpret_cast<const char*>(data), size), root);
  if (!files) return 0;
  fuzz::Check(files->IsDriveRoot(root), "the image is its own root");
  for (const std::string folder : {"BDMV/PLAYLIST/", "VIDEO_TS/", "", "BDMV/"}) {
    const std::string folder_path = root + folder;
    files->MatchesAny(folder_path + "*.mpls");
    for (const std::string& name : files->FindEntries(folder_path + "*")) {
      fuzz::Check(!name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                      name.find('\0') == std::string::npos,
                  "a name is one path component", name);
      const std::string path = folder_path + name;
      files->FileExists(path);
      try {
        const io::FileImage file = files->Load(path);
        fuzz::Check(file.size() <= io::kLargestDiscFile, "no file larger than a disc file", path);
      } catch (const common::Error&) {
      }
    }
    try {
      files->Load(folder_path + "00000.mpls");
    } catch (const common::Error&) {
    }
  }
  return 0;
}
