// Bytes in test messages: escaped so that line ends, control characters and code-page
// bytes show, and two byte strings compared with the place where they part shown.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// Bytes as C escapes: printable ASCII as it is, "\r", "\n", "\\" and "\xNN" for the rest.
std::string Escaped(const std::string& bytes);

// Whether the bytes are equal; the failure shows both, escaped, around the first difference.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

}  // namespace test_support
