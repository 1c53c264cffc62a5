// Writes a UDF 2.50 image with a metadata partition, as Blu-ray mastering lays discs
// out, of everything below a folder:
//   make_udf_image FOLDER IMAGE
#include <cstdio>
#include <exception>

#include "fixtures/udf_builder.h"
#include "support/test_files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_udf_image FOLDER IMAGE\n");
    return 2;
  }
  try {
    const fixtures::UdfImage image = fixtures::BuildUdfImage(fixtures::FilesBelow(argv[1]));
    test_support::WriteFile(argv[2], image.bytes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_udf_image: %s\n", error.what());
    return 1;
  }
  return 0;
}
