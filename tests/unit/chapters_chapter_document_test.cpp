/*
 * Tests that chapter lists become a Matroska chapter XML tree and that serialisation writes that
 * tree as exact bytes. BuildChapterXml and BuildChapterXmlWithNames turn a ChapterTimeList into
 * one EditionEntry: three edition fields, then one ChapterAtom per timecode, with the
 * short-chapter notice left out. AddEdition, AddChild and AddText build the same kind of tree by
 * hand. SerialiseChapterXml writes a fixed head, two-space indentation and CR LF line ends,
 * escapes text and replaces broken UTF-8, and it fails on control characters and on code points
 * XML refuses. UIDs come from a ChapterUidSequence, so expected texts read them back from the tree
 * rather than fixing them.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "chapters/chapter_document.h"
#include "chapters/chapter_uid.h"
#include "common/error.h"
#include "support/error_of.h"
#include "support/test_files.h"

namespace chapters {
namespace {

// Every serialised document starts with these bytes: the XML declaration and a commented-out
// DOCTYPE, each ended by CR LF.
constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\r\n";

// Copies the notice constant into a std::string so it can stand in list initialisers next to
// ordinary timecodes.
std::string NoticeText() { return std::string(kShortChapterNotice); }

// The UIDs come from the sequence handed to the builders; expected texts take them from the tree.
const std::string& Uid(const XmlElement& element) {
  // The first child must be the EditionUID or ChapterUID. If the child order changes, the test
  // fails here instead of comparing some other field. at() throws when there are no children.
  EXPECT_EQ(element.children.at(0).name.substr(element.children.at(0).name.size() - 3), "UID");
  // Returns a reference into the tree, so it is valid only while the element lives. It
  // dereferences the optional text, which assumes a UID element always carries text.
  return *element.children.at(0).text;
}

// Gives the children's names in order, so a test can check an element's structure without its
// texts.
std::vector<std::string> ChildNames(const XmlElement& element) {
  std::vector<std::string> names;
  for (const XmlElement& child : element.children) names.push_back(child.name);
  return names;
}

TEST(ChapterDocument, OneChapterExactBytes) {
  ChapterUidSequence uids;
  ChapterDocument document = BuildChapterXml({"00:00:00.000000000"}, uids);
  const XmlElement& edition = document.chapters.children.at(0);
  // An edition's children are EditionUID, EditionFlagHidden and EditionFlagDefault, and only then
  // the atoms, so the first atom is at index 3.
  const XmlElement& atom = edition.children.at(3);
  // Both UIDs come from the same sequence and have the fixed 19-digit length, and the two must
  // differ.
  EXPECT_EQ(Uid(edition).size(), 19u);
  EXPECT_EQ(Uid(atom).size(), 19u);
  EXPECT_NE(Uid(edition), Uid(atom));
  EXPECT_EQ(SerialiseChapterXml(document), std::string(kHead) +
                                               "<Chapters>\r\n"
                                               "  <EditionEntry>\r\n"
                                               "    <EditionUID>" +
                                               Uid(edition) +
                                               "</EditionUID>\r\n"
                                               "    <EditionFlagHidden>0</EditionFlagHidden>\r\n"
                                               "    <EditionFlagDefault>0</EditionFlagDefault>\r\n"
                                               "    <ChapterAtom>\r\n"
                                               "      <ChapterUID>" +
                                               Uid(atom) +
                                               "</ChapterUID>\r\n"
                                               "      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>\r\n"
                                               "      <ChapterFlagHidden>0</ChapterFlagHidden>\r\n"
                                               "      <ChapterFlagEnabled>1</ChapterFlagEnabled>\r\n"
                                               "    </ChapterAtom>\r\n"
                                               "  </EditionEntry>\r\n"
                                               "</Chapters>\r\n");
}

// A list holding only the notice still gives an EditionEntry with its three fields. The result is
// not an empty Chapters element.
TEST(ChapterDocument, NoticeOnlyGivesAnEditionWithoutAtoms) {
  ChapterUidSequence uids;
  ChapterDocument document = BuildChapterXml({NoticeText()}, uids);
  const XmlElement& edition = document.chapters.children.at(0);
  EXPECT_EQ(SerialiseChapterXml(document), std::string(kHead) +
                                               "<Chapters>\r\n"
                                               "  <EditionEntry>\r\n"
                                               "    <EditionUID>" +
                                               Uid(edition) +
                                               "</EditionUID>\r\n"
                                               "    <EditionFlagHidden>0</EditionFlagHidden>\r\n"
                                               "    <EditionFlagDefault>0</EditionFlagDefault>\r\n"
                                               "  </EditionEntry>\r\n"
                                               "</Chapters>\r\n");
}

TEST(ChapterDocument, NamesByPositionWhileTheListLasts) {
  ChapterUidSequence uids;
  ChapterTimeList list = {"00:00:00.000000000", "00:01:00.000000000", NoticeText(),
                          "00:03:00.000000000", "00:04:00.000000000", "00:05:00.000000000"};
  // Position 2 is the notice: its name goes with it; positions 4 and 5 have none.
  std::vector<std::string> names = {"Intro", "Zwei", "Lost", "Vier"};
  // Names go by list position, and the notice uses up the name at its own position. Positions 0,
  // 1, 3 get "Intro", "Zwei", "Vier"; "Lost" goes with the notice at 2; positions 4 and 5 lie
  // beyond the four names.
  ChapterDocument document = BuildChapterXmlWithNames(list, names, "ger", uids);
  const XmlElement& edition = document.chapters.children.at(0);
  // Three edition fields plus five atoms: six entries minus the notice.
  ASSERT_EQ(edition.children.size(), 3u + 5u);

  struct Expected {
    const char* start;
    const char* name;  // nullptr: no ChapterDisplay
  } expected[] = {
      {"00:00:00.000000000", "Intro"}, {"00:01:00.000000000", "Zwei"},  {"00:03:00.000000000", "Vier"},
      {"00:04:00.000000000", nullptr}, {"00:05:00.000000000", nullptr},
  };
  for (size_t i = 0; i < 5; ++i) {
    const XmlElement& atom = edition.children[3 + i];
    SCOPED_TRACE(i);
    // Child 1 is ChapterTimeStart, after ChapterUID. The optional text is compared directly with
    // the C string.
    EXPECT_EQ(atom.children.at(1).text, expected[i].start);
    if (expected[i].name == nullptr) {
      EXPECT_EQ(ChildNames(atom), (std::vector<std::string>{"ChapterUID", "ChapterTimeStart", "ChapterFlagHidden",
                                                            "ChapterFlagEnabled"}));
    } else {
      // ChapterDisplay is appended as the fifth child, after both flags.
      ASSERT_EQ(atom.children.size(), 5u);
      const XmlElement& display = atom.children[4];
      EXPECT_EQ(display.name, "ChapterDisplay");
      EXPECT_EQ(ChildNames(display), (std::vector<std::string>{"ChapterString", "ChapterLanguage"}));
      EXPECT_EQ(display.children[0].text, expected[i].name);
      EXPECT_EQ(display.children[1].text, "ger");
    }
  }

  std::string bytes = SerialiseChapterXml(document);
  // Checks the serialised nesting: the display sits inside the atom at six spaces and its fields
  // at eight.
  EXPECT_NE(bytes.find("      <ChapterFlagEnabled>1</ChapterFlagEnabled>\r\n"
                       "      <ChapterDisplay>\r\n"
                       "        <ChapterString>Vier</ChapterString>\r\n"
                       "        <ChapterLanguage>ger</ChapterLanguage>\r\n"
                       "      </ChapterDisplay>\r\n"
                       "    </ChapterAtom>\r\n"),
            std::string::npos);
}

// Only &, < and > are escaped; quotes stay as they are. Each CR, LF or CR LF becomes one CR LF, so
// "\n\r" counts as two breaks. Bytes that are not valid UTF-8 become one "?" per broken piece.
TEST(ChapterDocument, TextEscapesAndUtf8) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"<Intro> \"quoted\" 'single'", "&lt;Intro&gt; \"quoted\" 'single'"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},                                                               // umlaut and sharp s: two bytes each
      {"\xE2\x82\xAC \xF0\x9F\x8E\xAC", "\xE2\x82\xAC \xF0\x9F\x8E\xAC"},  // three and four bytes
      {"a\nb\rc\r\nd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne"},                  // every line break one CR LF
      {"tab\there\x7F", "tab\there\x7F"},
      {"", ""},
      // Bytes that are not UTF-8 become "?", one per broken piece.
      {"a\xFF"
       "b",
       "a?b"},
      {"\xC3", "?"},       // cut off at the end
      {"\xC3(", "?("},     // missing continuation
      {"\xE2\x82", "?"},   // two of three bytes
      {"\xC0\xAF", "??"},  // overlong
      // The neighbours of the code points XML refuses pass: U+D7FF, U+E000, U+FFFD.
      {"\xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD", "\xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    // A default document with a bare ChapterString child tests text handling without the builders
    // or UIDs.
    ChapterDocument document;
    document.chapters.AddText("ChapterString", c.text);
    EXPECT_EQ(SerialiseChapterXml(document), std::string(kHead) + "<Chapters>\r\n  <ChapterString>" + c.written +
                                                 "</ChapterString>\r\n</Chapters>\r\n")
        << c.text;
  }
}

TEST(ChapterDocument, NamesKeepCharactersTheSystemCodePageLacks) {
  ChapterUidSequence uids;
  // The name is copied because the string setlocale returns may be overwritten by the next call.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  // If the locale is missing, the test is skipped before anything has changed.
  if (std::setlocale(LC_ALL, "de_DE.iso88591") == nullptr) GTEST_SKIP() << "no Latin-1 locale";
  // Latin-1 has the umlaut but no euro sign: the document keeps both all the same.
  ChapterDocument document = BuildChapterXmlWithNames({"00:00:00.000000000"},
                                                      {"\xC3\x9C"
                                                       "ber 5 \xE2\x82\xAC"},
                                                      "g\xE2\x82\xAC", uids);
  // The locale is restored before the assertions, so a failing check does not leave the process in
  // Latin-1.
  std::setlocale(LC_ALL, saved.c_str());
  // The path is chapters, then edition 0, then child 3 (the first atom), then child 4 (its
  // ChapterDisplay).
  const XmlElement& display = document.chapters.children.at(0).children.at(3).children.at(4);
  EXPECT_EQ(display.children.at(0).text,
            "\xC3\x9C"
            "ber 5 \xE2\x82\xAC");
  // The language code is kept byte for byte, just like the name.
  EXPECT_EQ(display.children.at(1).text, "g\xE2\x82\xAC");
}

// The database export's layout: several editions, ordered ones with end times, hidden
// chapters without display, and a movie without rows.
TEST(ChapterDocument, DatabaseStyleDocument) {
  ChapterUidSequence uids;
  ChapterDocument empty;
  // A document with no children is written as an empty-element tag.
  EXPECT_EQ(SerialiseChapterXml(empty), std::string(kHead) + "<Chapters/>\r\n");

  ChapterDocument document;
  // AddEdition appends an EditionEntry already holding a UID and the two flags. Later AddText
  // calls append after them in call order.
  XmlElement& first = AddEdition(document, uids);
  first.AddText("EditionFlagOrdered", "1");
  XmlElement& atom = first.AddChild("ChapterAtom");
  atom.AddText("ChapterUID", "1111111111111111111");
  atom.AddText("ChapterTimeStart", "00:00:00.000000000");
  // An empty text still gives a start and an end tag, not a self-closing tag.
  atom.AddText("ChapterTimeEnd", "");
  atom.AddText("ChapterFlagHidden", "1");
  atom.AddText("ChapterFlagEnabled", "1");
  XmlElement& second = AddEdition(document, uids);
  // An element with neither text nor children is the only case written as a self-closing tag.
  second.AddChild("ChapterAtom").AddChild("ChapterDisplay");  // no children: empty-element tag
  ASSERT_EQ(document.chapters.children.size(), 2u);
  // The UIDs are read only after both editions exist, since Uid returns references into the tree.
  const std::string& first_uid = Uid(document.chapters.children[0]);
  const std::string& second_uid = Uid(document.chapters.children[1]);
  EXPECT_NE(first_uid, second_uid);
  EXPECT_EQ(SerialiseChapterXml(document), std::string(kHead) +
                                               "<Chapters>\r\n"
                                               "  <EditionEntry>\r\n"
                                               "    <EditionUID>" +
                                               first_uid +
                                               "</EditionUID>\r\n"
                                               "    <EditionFlagHidden>0</EditionFlagHidden>\r\n"
                                               "    <EditionFlagDefault>0</EditionFlagDefault>\r\n"
                                               "    <EditionFlagOrdered>1</EditionFlagOrdered>\r\n"
                                               "    <ChapterAtom>\r\n"
                                               "      <ChapterUID>1111111111111111111</ChapterUID>\r\n"
                                               "      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>\r\n"
                                               "      <ChapterTimeEnd></ChapterTimeEnd>\r\n"
                                               "      <ChapterFlagHidden>1</ChapterFlagHidden>\r\n"
                                               "      <ChapterFlagEnabled>1</ChapterFlagEnabled>\r\n"
                                               "    </ChapterAtom>\r\n"
                                               "  </EditionEntry>\r\n"
                                               "  <EditionEntry>\r\n"
                                               "    <EditionUID>" +
                                               second_uid +
                                               "</EditionUID>\r\n"
                                               "    <EditionFlagHidden>0</EditionFlagHidden>\r\n"
                                               "    <EditionFlagDefault>0</EditionFlagDefault>\r\n"
                                               "    <ChapterAtom>\r\n"
                                               "      <ChapterDisplay/>\r\n"
                                               "    </ChapterAtom>\r\n"
                                               "  </EditionEntry>\r\n"
                                               "</Chapters>\r\n");
}

// A control character fails the whole document, before an export has anything to write.
TEST(ChapterDocument, IllegalCharacterFailsTheDocument) {
  // Tab passes elsewhere, but vertical tab, ESC, the other C0 controls, U+FFFE, U+FFFF and lone
  // surrogates each make serialisation throw.
  ChapterUidSequence uids;
  const std::string illegal[] = {std::string(1, '\0'), "\x01", "a\vb", "\x1B[0m", "x\x1F",
                                 // code points XML does not allow: U+FFFE, U+FFFF, lone surrogates
                                 "a\xEF\xBF\xBE", "\xEF\xBF\xBFz", "\xED\xA0\x80", "\xED\xBF\xBF"};
  // Every document takes fresh UIDs from the one shared sequence. Only the chapter name varies.
  for (const std::string& text : illegal) {
    SCOPED_TRACE(testing::PrintToString(text));
    ChapterDocument document = BuildChapterXmlWithNames({"00:00:00.000000000"}, {text}, "eng", uids);
    EXPECT_EQ(test_support::ErrorOf([&] { SerialiseChapterXml(document); }), "Illegal character");
  }
}

// The failure's cause names the chapter (counted from 1 in its edition, the edition only
// when there are several), the element and the character.
TEST(ChapterDocument, IllegalCharacterCauseNamesTheChapter) {
  // The cause counts chapters from 1 within their edition. It adds the edition only when there are
  // several, names the element by its role ("name", "start time"), and shows controls as 0x hex
  // and refused code points in U+ form.
  ChapterUidSequence uids;
  ChapterDocument three = BuildChapterXmlWithNames({"00:00:00.000000000", "00:01:00.000000000", "00:02:00.000000000"},
                                                   {"One", "Two", "Three \x1B[0m"}, "eng", uids);
  EXPECT_EQ(test_support::CauseOf([&] { SerialiseChapterXml(three); }), "chapter 3 name holds control character 0x1B");
  ChapterDocument editions;
  // The first edition is valid. The second edition's second atom carries 0x01 in its start time,
  // so the cause reads "edition 2 chapter 2".
  AddEdition(editions, uids).AddChild("ChapterAtom").AddText("ChapterTimeStart", "00:00:00.000000000");
  XmlElement& second = AddEdition(editions, uids);
  second.AddChild("ChapterAtom").AddText("ChapterTimeStart", "00:00:00.000000000");
  second.AddChild("ChapterAtom").AddText("ChapterTimeStart", "00:01:00\x01");
  EXPECT_EQ(test_support::CauseOf([&] { SerialiseChapterXml(editions); }),
            "edition 2 chapter 2 start time holds control character 0x01");
  ChapterDocument surrogate = BuildChapterXmlWithNames({"00:00:00.000000000"}, {"a\xEF\xBF\xBE"}, "eng", uids);
  EXPECT_EQ(test_support::CauseOf([&] { SerialiseChapterXml(surrogate); }),
            "chapter 1 name holds U+FFFE, which XML does not allow");
}

}  // namespace
}  // namespace chapters
