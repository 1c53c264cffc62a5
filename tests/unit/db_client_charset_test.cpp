#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "db/client_charset.h"
#include "support/database.h"

namespace db {
namespace {

TEST(ClientCharset, SystemCodePagesAndTheServersNames) {
  struct Case {
    const char* code_page;
    const char* charset;
  } cases[] = {
      {"UTF-8", "utf8mb4"},     {"CP1252", "latin1"},  // Windows western European
      {"ISO-8859-1", "latin1"}, {"CP1250", "cp1250"},          {"CP1251", "cp1251"}, {"ISO-8859-2", "latin2"},
      {"CP932", "cp932"},       {"ANSI_X3.4-1968", "utf8mb4"},  // unknown to the table: the server's full Unicode
      {"", "utf8mb4"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientCharsetFor(c.code_page), c.charset) << c.code_page;
}

// The UTF-8 text in the code page; nullopt when iconv cannot convert all of it.
std::optional<std::string> InCodePage(const std::string& utf8, const std::string& code_page) {
  iconv_t cd = iconv_open(code_page.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;  // NOLINT(performance-no-int-to-ptr): iconv's value
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in_ptr = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const bool converted = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!converted) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (char c : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += digits;
  }
  return hex;
}

// Letters of many scripts; each code page gets those it holds.
const char* const kLetters[] = {
    "\xC3\xA4",     "\xC3\xB6",     "\xC3\x9F",     "\xC3\xA9", "\xC3\xB1",              // ä ö ß é ñ
    "\xC5\x81",     "\xC4\x85",     "\xC5\x91",     "\xC4\x81", "\xC4\x9F", "\xC5\x9F",  // Ł ą ő ā ğ ş
    "\xD0\x96",     "\xD0\xB8",     "\xD1\x97",                                          // Ж и ї
    "\xCE\xA9",     "\xCE\xBC",     "\xCE\xAD",                                          // Ω μ έ
    "\xD7\xA9",     "\xD7\x9C",                                                          // ש ל
    "\xD8\xB3",     "\xD9\x84",                                                          // س ل
    "\xE0\xB8\xAA", "\xE0\xB8\xA7",                                                      // ส ว
    "\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE8\xAA\x9E",                                      // 日 本 語
    "\xE4\xB8\xAD", "\xE6\x96\x87",                                                      // 中 文
    "\xED\x95\x9C", "\xEA\xB5\xAD",                                                      // 한 국
};

// Every entry of the table against the real server: the connection accepts the
// character set, and a non-ASCII text in the code page goes into a utf8mb4 column as the
// same letters and comes back as the same bytes.
TEST(ClientCharset, EveryEntryRoundTripsThroughTheServer) {
  TESSELLA_NEED_DATABASE();
  const std::string server = test_support::TestServerFolder();
  for (const auto& [code_page, charset] : KnownClientCharsets()) {
    SCOPED_TRACE(std::string(code_page) + " -> " + std::string(charset));
    std::string utf8 = "A ";
    std::string bytes = "A ";
    for (const char* letter : kLetters) {
      if (const auto converted = InCodePage(letter, std::string(code_page))) {
        utf8 += letter;
        bytes += *converted;
      }
    }
    ASSERT_GE(utf8.size(), 6u) << "iconv knows too few letters of the code page";
    const test_support::SqlRows rows = test_support::RootQuery(
        server,
        "CREATE TEMPORARY TABLE round_trip (v TEXT CHARACTER SET utf8mb4);"
        "INSERT INTO round_trip VALUES (" +
            test_support::SqlLiteral(bytes) +
            ");"
            "SELECT @@character_set_connection, v, HEX(CONVERT(v USING utf8mb4)) FROM round_trip;",
        std::string(charset));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0), charset);
    EXPECT_EQ(Hex(rows[0].at(1)), Hex(bytes));
    EXPECT_EQ(rows[0].at(2), Hex(utf8));
  }
}

}  // namespace
}  // namespace db
