/*
 * Tests how chapter files are named and written. ChapterFileName appends the format's extension to
 * a given name. When the name is empty, it builds a name in the program folder from the format and
 * the tag. WriteOutputFile puts bytes into a file or fails with a create message.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/program_folder.h"
#include "exports/output_file.h"
#include "support/error_of.h"
#include "support/test_files.h"

namespace exports {
namespace {

TEST(OutputFile, NamesAppendTheExtensionOrFallBackToTheProgramFolder) {
  const std::string folder = common::ProgramFolder();
  struct Case {
    ChapterFileFormat format;
    const char* output_name;
    const char* tag;
    std::string expected;
  } cases[] = {
      {ChapterFileFormat::kOgg, "film", "", "film.txt"},
      {ChapterFileFormat::kOgg, "film.txt", " mid=7", "film.txt.txt"},
      {ChapterFileFormat::kXml, "film", "", "film.xml"},
      {ChapterFileFormat::kOgg, "", "", folder + "chapter file OGG.txt"},
      {ChapterFileFormat::kXml, "", " mid=123", folder + "chapter file matroska mid=123.xml"},
  };
  // A given name gets the extension even when it already ends with it ("film.txt" becomes
  // "film.txt.txt"), and the tag appears only in the fallback name.
  for (const Case& c : cases) {
    EXPECT_EQ(ChapterFileName(c.format, c.output_name, c.tag), c.expected) << c.output_name << c.tag;
  }
  EXPECT_EQ(OutputFileName("", ".txt", "chapter names mid=5.txt"), folder + "chapter names mid=5.txt");
}

// How the bytes replace a file, and the reasons it gives, are platform::ReplaceFile's own
// test.
TEST(OutputFile, WritesTheBytesOrFailsWithTheCreateMessage) {
  test_support::TempDir dir;
  const std::string name = dir / "chapters.txt";
  WriteOutputFile(name, "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=\r\n");
  EXPECT_EQ(test_support::ReadFile(name), "CHAPTER00=00:00:00.000\r\nCHAPTER00NAME=\r\n");
  // Writing empty bytes over the existing file leaves it at zero size, with none of the old
  // content kept.
  WriteOutputFile(name, "");
  EXPECT_EQ(std::filesystem::file_size(name), 0u);

  const std::string missing = dir / "no such folder/chapters.xml";
  EXPECT_EQ(test_support::ErrorOf([&] { WriteOutputFile(missing, "x"); }), "Unable to create file \"" + missing + "\"");
  EXPECT_EQ(test_support::CauseOf([&] { WriteOutputFile(missing, "x"); }),
            "cannot write \"" + missing + "\": No such file or directory (at " + dir / "no such folder" + ")");
  // A write that fails does not create the missing folder along the way.
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
}

}  // namespace
}  // namespace exports
