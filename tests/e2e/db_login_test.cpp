// The login against the real chapter database: who gets in, and that names and passwords
// reach the server exactly as typed, whatever quotes and backslashes they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/database.h"

namespace {

using test_support::DatabaseBlock;
using test_support::RunCliOn;
using test_support::SessionStatements;

constexpr char kRefused[] = "The user or password is incorrect.\r\n";

// Database mode with a fourth parameter that selects no work: after a successful login
// nothing at all is printed.
std::string LoginOnly(const DatabaseBlock& block, const std::string& user, const std::string& password) {
  return RunCliOn(block.server_folder(), {"--user=" + user, "--pass=" + password, "--mid=1", "nothing"});
}

TEST(DatabaseLogin, ExactlyOneMatchingRowLetsTheUserIn) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(101);
  block.AddUser("reader101", "Secret1");
  block.AddUser("twin101", "same");
  block.AddUser("twin101", "same");
  block.AddUser("nopass101", "");
  block.AddUser("spaced101 ", "pw ");
  block.AddUser("demo101", "pw");

  struct Case {
    const char* user;
    const char* password;
    const char* output;
  } cases[] = {
      {"reader101", "Secret1", ""},
      {"reader101", "wrong", kRefused},
      {"reader101", "secret1", kRefused},  // the password compares with letter case
      {"reader101", "", kRefused},
      {"unknown101", "Secret1", kRefused},
      {"twin101", "same", kRefused},  // two rows
      {"nopass101", "", ""},          // an empty password is still compared
      {"nopass101", "x", kRefused},
      // Without escaping this would cut off the password test and let anyone in.
      {"reader101' LIMIT 1 -- ", "x", kRefused},
      {"reader101' OR '1'='1", "x' OR '1'='1", kRefused},
      // The server's comparison ignores trailing spaces; a name or password typed with
      // them must match them exactly.
      {"reader101 ", "Secret1", kRefused},
      {"reader101", "Secret1  ", kRefused},
      {"spaced101 ", "pw ", ""},
      {"spaced101", "pw ", kRefused},
      // Letter case aside, the name must match letter for letter, though the server's
      // collation ignores accents.
      {"DEMO101", "pw", ""},
      {"Demo101", "pw", ""},
      {"démo101", "pw", kRefused},
      {"dēmo101", "pw", kRefused},
      {"demö101", "pw", kRefused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoginOnly(block, c.user, c.password), c.output) << c.user << " / " << c.password;
  }
}

// "--pass=" left empty takes the password from TESSELLA_PASSWORD when it is set, so that
// the password need not stand on the command line, which every user can read; a password
// typed wins, and without the variable an empty one is compared as before.
TEST(DatabaseLogin, AnEmptyPasswordOptionTakesThePasswordFromTheEnvironment) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(104);
  block.AddUser("env104", "From-env");
  block.AddUser("empty104", "");
  struct Case {
    const char* user;
    const char* typed;
    const char* variable;  // nullptr: not set
    const char* output;
  } cases[] = {
      {"env104", "", "From-env", ""},      {"env104", "", nullptr, kRefused}, {"env104", "wrong", "From-env", kRefused},
      {"env104", "From-env", "wrong", ""}, {"empty104", "", nullptr, ""},     {"empty104", "", "", ""},
  };
  for (const auto& c : cases) {
    test_support::RunOptions options;
    if (c.variable != nullptr) options.env.emplace("TESSELLA_PASSWORD", c.variable);
    EXPECT_EQ(
        RunCliOn(block.server_folder(),
                 {"--user=" + std::string(c.user), "--pass=" + std::string(c.typed), "--mid=1", "nothing"}, options),
        c.output)
        << c.user << " / " << c.typed << " / " << (c.variable != nullptr ? c.variable : "(unset)");
  }
}

TEST(DatabaseLogin, HostileNameAndPasswordReachTheServerAsTyped) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(102);
  const std::string user = "O'Brien102 \\ \"q\"; DROP TABLE users; --";
  const std::string password = "p'w\\\"; DROP TABLE logs; -- `x`";
  block.AddUser(user, password);
  EXPECT_EQ(LoginOnly(block, user, password + "'"), kRefused);
  EXPECT_EQ(LoginOnly(block, user.substr(0, 7), password), kRefused);
  // Matching the row stored by root proves the server compared the exact bytes.
  EXPECT_EQ(LoginOnly(block, user, password), "");

  const std::vector<std::string> expected = {
      "START TRANSACTION",
      "SELECT uid,level FROM users WHERE user='O\\'Brien102 \\\\ \\\"q\\\"; DROP TABLE users; --'"
      " AND pass='p\\'w\\\\\\\"; DROP TABLE logs; -- `x`'"
      " AND BINARY LOWER(user)=LOWER('O\\'Brien102 \\\\ \\\"q\\\"; DROP TABLE users; --')",  // the log drops the final
                                                                                             // ";"
  };
  EXPECT_EQ(SessionStatements(block.server_folder(), "O\\'Brien102"), expected);
  EXPECT_EQ(block.Root("SELECT COUNT(*) FROM users WHERE uid BETWEEN 1020 AND 1029;"), test_support::SqlRows{{"1"}});
}

TEST(DatabaseLogin, NonAsciiNameRoundTrips) {
  TESSELLA_NEED_DATABASE();
  DatabaseBlock block(103);
  block.AddUser("Jürgen103", "Paßwort");
  EXPECT_EQ(LoginOnly(block, "Jürgen103", "Paßwort"), "");
  EXPECT_EQ(LoginOnly(block, "Jürgen103", "Passwort"), kRefused);
  EXPECT_EQ(LoginOnly(block, "JÜRGEN103", "Paßwort"), "");  // letter case aside
  EXPECT_EQ(LoginOnly(block, "Jurgen103", "Paßwort"), kRefused);
}

}  // namespace
