/*
 * Loads MariaDB Connector/C at run time and binds each C API function the program calls into one
 * ClientLibrary table. LoadClientLibrary first judges the file named for the program folder and
 * opens it only when no reason to refuse it is found; it then binds every symbol. A failure at any
 * of these three steps becomes one error that carries the load message and the step's cause. A
 * library that binds completely must also report the header's major version.
 */
#include "db/client_library.h"

#include <optional>
#include <string>

#include "common/error.h"
#include "common/program_folder.h"
#include "db/client_library_load.h"
#include "platform/library.h"

#ifndef MARIADB_PACKAGE_VERSION_ID
#error "the MariaDB Connector/C header (mysql.h with MARIADB_PACKAGE_VERSION_ID) is required"
#endif

namespace db {

namespace {

// The one place where a symbol's address becomes a function pointer of the header's type.
template <typename Function>
bool BindSymbol(void* library, const char* name, Function& function) {
  // A missing symbol still assigns a null pointer; the caller then discards the whole table.
  void* address = platform::LibrarySymbol(library, name);
  function = reinterpret_cast<Function>(address);
  return address != nullptr;
}

std::optional<ClientLibrary> BindAll(void* library) {
  // Zero-initialized, so the members after the first missing symbol are null rather than
  // indeterminate.
  ClientLibrary api{};
  // The && chain stops at the first symbol that is not found.
  const bool complete =
      BindSymbol(library, "mysql_get_client_info", api.get_client_info) &&
      BindSymbol(library, "mysql_init", api.init) && BindSymbol(library, "mysql_options", api.options) &&
      BindSymbol(library, "mysql_real_connect", api.real_connect) && BindSymbol(library, "mysql_close", api.close) &&
      BindSymbol(library, "mysql_select_db", api.select_db) &&
      BindSymbol(library, "mysql_real_query", api.real_query) &&
      BindSymbol(library, "mysql_use_result", api.use_result) &&
      BindSymbol(library, "mysql_more_results", api.more_results) &&
      BindSymbol(library, "mysql_next_result", api.next_result) &&
      BindSymbol(library, "mysql_field_count", api.field_count) &&
      BindSymbol(library, "mysql_num_fields", api.num_fields) &&
      BindSymbol(library, "mysql_fetch_field_direct", api.fetch_field_direct) &&
      BindSymbol(library, "mysql_fetch_row", api.fetch_row) &&
      BindSymbol(library, "mysql_fetch_lengths", api.fetch_lengths) &&
      BindSymbol(library, "mysql_free_result", api.free_result) &&
      BindSymbol(library, "mysql_errno", api.error_number) && BindSymbol(library, "mysql_error", api.error_text) &&
      BindSymbol(library, "mysql_real_escape_string", api.real_escape_string) &&
      BindSymbol(library, "mysql_get_ssl_cipher", api.get_ssl_cipher) &&
      BindSymbol(library, "mysql_insert_id", api.insert_id);
  if (!complete) return std::nullopt;
  return api;
}

}  // namespace

// The ID packs major*10000 + minor*100 + patch, so 30320 gives 3.
int HeaderMajorVersion() { return MARIADB_PACKAGE_VERSION_ID / 10000; }

ClientLibrary LoadClientLibrary() {
  // The library stays loaded until the process ends, as the connection made with it does.
  const std::string load_name = platform::MySqlLibraryLoadName(common::ProgramFolder());
  // The presence check has judged the file already; it is judged again where it is loaded.
  const std::string untrusted =
      load_name.empty() ? "the program's own folder is unknown" : platform::UntrustedReason(load_name);
  // A refused file is never opened, so the cause below names the refusal instead of a load
  // failure.
  void* library = untrusted.empty() ? platform::OpenLibrary(load_name) : nullptr;
  std::optional<ClientLibrary> api;
  if (library != nullptr) api = BindAll(library);
  if (!api) {
    const std::string file_name =
        load_name.empty() ? platform::kMySqlLibraryFile : load_name.substr(common::FolderPart(load_name).size());
    // The causes are tested in the order of the steps, so the earliest failing step is the one
    // reported.
    const std::string cause = !untrusted.empty()   ? load_name + " is refused: " + untrusted
                              : library == nullptr ? "the system cannot load " + load_name + " as a shared library"
                                                   : load_name + " is no MySQL client library (functions missing)";
    throw common::Error(LibraryLoadMessage(file_name), cause);
  }
  // A null version text counts as empty, and an empty text never begins with "<major>.", so it
  // fails the check.
  const char* version = api->get_client_info();
  CheckClientVersion(version != nullptr ? version : "", HeaderMajorVersion());
  return *api;
}

}  // namespace db
