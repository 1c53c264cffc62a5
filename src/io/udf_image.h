// A disc image file (.iso) or a disc drive read as a UDF volume, standing for a drive
// root: "image/VIDEO_TS/VTS_01_0.IFO" names that file inside the image, so every path
// the program composes and prints reads as for a mounted disc.
#pragma once

#include <memory>
#include <string>

#include "io/disc_files.h"

namespace io {

// Opens the image at `image_path` (UTF-8: a regular file or a block device). nullptr
// when it cannot be opened or holds no readable UDF volume. `root` is the text that stands for the image's root in
// paths: the image path with the separator appended.
std::unique_ptr<DiscFiles> OpenUdfImage(const std::string& image_path, const std::string& root);

// Why the file or device at `image_path` (UTF-8) gives no image (OpenUdfImage gave
// nullptr), in plain words after its name: "is an ISO 9660 image without UDF ...", "is a
// Blu-ray playlist file ...", "is too short for a disc image (300 bytes) ...".
std::string DescribeNonImage(const std::string& image_path);

// The same for an image held in memory (the image fuzz target reads its input so).
std::unique_ptr<DiscFiles> OpenUdfImageBytes(std::string bytes, const std::string& root);

}  // namespace io
