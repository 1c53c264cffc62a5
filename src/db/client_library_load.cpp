/*
 * Builds the texts the library loader reports: a fixed load message that names the file twice, and
 * a check of the version text's leading major number.
 */
#include "db/client_library_load.h"

#include "common/error.h"
#include "common/text.h"

namespace db {

std::string LibraryLoadMessage(std::string_view library_name) {
  const std::string quoted = "\"" + std::string(library_name) + "\"";
  return "Can not load default MySQL library (" + quoted + " or " + quoted + "). Check your installation.";
}

void CheckClientVersion(std::string_view version_text, int expected_major) {
  const std::string prefix = std::to_string(expected_major) + ".";
  // With 3 expected the prefix is "3.", so "3.3.20" passes and "30.1" fails.
  if (common::StartsWith(version_text, prefix)) return;
  throw common::Error("Wrong MySQL client library version: expected " + prefix + "x, found \"" +
                      std::string(version_text) + "\".");
}

}  // namespace db
