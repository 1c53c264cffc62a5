/*
 * Builds Matroska chapter trees and turns them into exact text. The builders add one EditionEntry,
 * then one ChapterAtom per timecode, drawing UIDs from the caller's sequence in document order.
 * Serialising walks the tree recursively, carrying a Place so a bad character can be reported by
 * edition and chapter. Text is escaped byte by byte, ill-formed UTF-8 becomes "?", and forbidden
 * control characters or code points throw "Illegal character".
 */
#include "chapters/chapter_document.h"

#include <algorithm>
#include <utility>

#include "common/error.h"

namespace chapters {

XmlElement& XmlElement::AddChild(std::string child_name) {
  // The text is nullopt, so this child is written with children of its own or as an empty tag,
  // never as text.
  children.push_back({std::move(child_name), std::nullopt, {}});
  return children.back();
}

XmlElement& XmlElement::AddText(std::string child_name, std::string child_text) {
  children.push_back({std::move(child_name), std::move(child_text), {}});
  return children.back();
}

XmlElement& AddEdition(ChapterDocument& document, ChapterUidSequence& uids) {
  XmlElement& edition = document.chapters.AddChild("EditionEntry");
  // The EditionUID is drawn before any chapter UID, so the edition takes the sequence's next value
  // first.
  edition.AddText("EditionUID", uids.Next());
  edition.AddText("EditionFlagHidden", "0");
  edition.AddText("EditionFlagDefault", "0");
  return edition;
}

namespace {

ChapterDocument BuildDiscDocument(const ChapterTimeList& list, const std::vector<std::string>* names,
                                  std::string_view language, ChapterUidSequence& uids) {
  ChapterDocument document;
  XmlElement& edition = AddEdition(document, uids);
  for (size_t k = 0; k < list.size(); ++k) {
    // Notices are skipped, but k still counts them, so names[k] follows the list position. For
    // example, list [t0, notice, t2] with three names gives two atoms named names[0] and names[2].
    if (IsNotice(list[k])) continue;
    XmlElement& atom = edition.AddChild("ChapterAtom");
    atom.AddText("ChapterUID", uids.Next());
    atom.AddText("ChapterTimeStart", list[k]);
    atom.AddText("ChapterFlagHidden", "0");
    atom.AddText("ChapterFlagEnabled", "1");
    // A name list shorter than the chapter list leaves later chapters without a ChapterDisplay;
    // extra names are ignored.
    if (names != nullptr && k < names->size()) {
      XmlElement& display = atom.AddChild("ChapterDisplay");
      display.AddText("ChapterString", (*names)[k]);
      display.AddText("ChapterLanguage", std::string(language));
    }
  }
  return document;
}

// The length of the well-formed UTF-8 sequence at `text[at]`, a byte of 0x80 or more;
// 0 when it is not one, with `*bad_length` set to the bytes that belong to the bad
// sequence (at least 1), so each ill-formed piece becomes one replacement.
size_t Utf8SequenceLength(std::string_view text, size_t at, size_t* bad_length) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length = 0;
  // The second-byte range is narrowed for E0 and F0 to refuse overlong forms, and for F4 to refuse
  // code points above U+10FFFF. Later continuation bytes use 80..BF.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // Leads 80..C1 and F5..FF fall to the else branch, each a one-byte bad piece. C0 and C1 could
  // only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    *bad_length = 1;
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    // At the first byte that does not fit, bad_length covers the lead and the good bytes before
    // it, so the unfitting byte is read again on its own. For example, E2 82 41 gives bad_length
    // 2: one "?" for E2 82, then "A". A sequence cut off at the end of the text fails the same
    // way.
    bool fits = at + i < text.size() && byte(at + i) >= (i == 1 ? low : 0x80) && byte(at + i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      *bad_length = i;
      return 0;
    }
  }
  return length;
}

// False for the well-formed sequences of code points that XML does not allow: the
// surrogates U+D800..U+DFFF (ED A0..BF xx) and U+FFFE, U+FFFF (EF BF BE, EF BF BF).
bool IsXmlCharacter(std::string_view sequence) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
  // Only three-byte sequences can encode the refused code points; two- and four-byte ones always
  // pass.
  if (sequence.size() != 3) return true;
  if (byte(0) == 0xED && byte(1) >= 0xA0) return false;
  return !(byte(0) == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE);
}

// Where in the document an element stands, to name it in a failure's cause: its
// edition and chapter (from 1; 0 outside one), and how many editions there are.
struct Place {
  int edition = 0;
  int editions = 0;
  int chapter = 0;
};

// "chapter 3 name", "edition 2 chapter 1 start time", "edition 2 EditionUID": the
// edition only when the document has more than one.
std::string Describe(const Place& place, const std::string& element) {
  std::string where;
  if (place.editions > 1 && place.edition > 0) where = "edition " + std::to_string(place.edition) + " ";
  if (place.chapter > 0) where += "chapter " + std::to_string(place.chapter) + " ";
  if (element == "ChapterString") return where + "name";
  if (element == "ChapterTimeStart") return where + "start time";
  if (element == "ChapterTimeEnd") return where + "end time";
  return where + element;
}

std::string HexByte(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

[[noreturn]] void ThrowIllegalCharacter(const Place& place, const std::string& element, const std::string& what) {
  throw common::Error("Illegal character", Describe(place, element) + " holds " + what);
}

void AppendText(std::string& out, std::string_view text, const Place& place, const std::string& element) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '\n':
        out += "\r\n";
        ++i;
        continue;
      case '\r':
        out += "\r\n";
        // CR LF counts as one break, with both bytes consumed. "a\r\nb" gives one CR LF, not two,
        // and a lone CR also becomes CR LF.
        i += (i + 1 < text.size() && text[i + 1] == '\n') ? size_t{2} : size_t{1};
        continue;
      case '\t':
        out += '\t';
        ++i;
        continue;
      default:
        break;
    }
    // Tab, CR and LF were handled above, so any other byte under 0x20 is refused rather than
    // written.
    if (c < 0x20) ThrowIllegalCharacter(place, element, "control character 0x" + HexByte(c));
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t bad_length = 0;
    size_t length = Utf8SequenceLength(text, i, &bad_length);
    // Each ill-formed piece becomes exactly one "?", and bad_length bytes are skipped.
    if (length == 0) {
      out += '?';
      i += bad_length;
    } else {
      // Only three-byte sequences reach the throw, so decoding three bytes is enough. For example,
      // EF BF BE gives 0xF000 | 0xFC0 | 0x3E = 0xFFFE, reported as "U+FFFE".
      if (!IsXmlCharacter(text.substr(i, length))) {
        const auto byte = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[i + k])); };
        const unsigned code_point = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        ThrowIllegalCharacter(place, element,
                              "U+" + HexByte(code_point >> 8) + HexByte(code_point) + ", which XML does not allow");
      }
      out.append(text.substr(i, length));
      i += length;
    }
  }
}

void AppendElement(std::string& out, const XmlElement& element, size_t level, Place place) {
  // Two spaces per level: Chapters at 0, EditionEntry at 2, ChapterAtom at 4.
  std::string indent(2 * level, ' ');
  // Text, even empty, is written inline between the open and close tags. Only an element with
  // neither text nor children gives "<name/>".
  if (element.text.has_value()) {
    out += indent + "<" + element.name + ">";
    AppendText(out, *element.text, place, element.name);
    out += "</" + element.name + ">\r\n";
  } else if (element.children.empty()) {
    out += indent + "<" + element.name + "/>\r\n";
  } else {
    out += indent + "<" + element.name + ">\r\n";
    // Editions are counted once, at the root, so Describe can tell whether to name them.
    if (element.name == "Chapters") {
      place.editions = static_cast<int>(std::count_if(element.children.begin(), element.children.end(),
                                                      [](const XmlElement& e) { return e.name == "EditionEntry"; }));
    }
    // place is a copy whose edition and chapter counters advance across siblings, while
    // child_place carries the current number into each subtree. A new edition restarts chapter
    // numbering from 1.
    for (const XmlElement& child : element.children) {
      Place child_place = place;
      if (child.name == "EditionEntry") {
        child_place.edition = ++place.edition;
        child_place.chapter = 0;
      } else if (child.name == "ChapterAtom" && element.name == "EditionEntry") {
        child_place.chapter = ++place.chapter;
      }
      AppendElement(out, child, level + 1, child_place);
    }
    out += indent + "</" + element.name + ">\r\n";
  }
}

}  // namespace

ChapterDocument BuildChapterXml(const ChapterTimeList& list, ChapterUidSequence& uids) {
  // With null names, no ChapterDisplay is written, so the empty language is never used.
  return BuildDiscDocument(list, nullptr, {}, uids);
}

ChapterDocument BuildChapterXmlWithNames(const ChapterTimeList& list, const std::vector<std::string>& names,
                                         std::string_view language, ChapterUidSequence& uids) {
  return BuildDiscDocument(list, &names, language, uids);
}

std::string SerialiseChapterXml(const ChapterDocument& document) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  out += "<!--" + std::string(kChapterDocumentComment) + "-->\r\n";
  // Place{} starts outside any edition or chapter, so errors above the first edition name only the
  // element.
  AppendElement(out, document.chapters, 0, Place{});
  return out;
}

}  // namespace chapters
