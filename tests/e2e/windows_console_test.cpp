// The console code pages of the .exe under Wine: the German help's non-ASCII lines come
// in the OEM code page of the locale (850 for German, 437 for English), every other line
// as stored; the English help is ASCII throughout.
#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"
#include "support/windows_bench.h"

namespace {

using test_support::Expected;
using test_support::SameBytes;
using test_support::WindowsBench;
using test_support::WindowsRun;

TEST(WindowsConsole, HelpInTheLocalesOemCodePage) {
  TESSELLA_NEED_WINDOWS();
  const WindowsBench bench;
  const struct {
    const char* locale;
    const char* oem_code_page;
  } cases[] = {{"de_DE.UTF-8", "CP850"}, {"en_US.UTF-8", "CP437"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    WindowsRun run;
    run.locale = c.locale;
    const auto german = test_support::ConvertText(Expected("app/help_german_utf8.txt"), "UTF-8", c.oem_code_page);
    ASSERT_TRUE(german);
    EXPECT_TRUE(SameBytes(*german, bench.RunWindows({"-a"}, run))) << "German help";
    EXPECT_TRUE(SameBytes(Expected("app/help_english.txt"), bench.RunWindows({"--help"}, run))) << "English help";
  }
}

}  // namespace
