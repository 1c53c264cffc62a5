// The build without a UDF reader: no path is read as a disc image.
#include "io/udf_image.h"

namespace io {

std::unique_ptr<DiscFiles> OpenUdfImage(const std::string&, const std::string&) { return nullptr; }

}  // namespace io
