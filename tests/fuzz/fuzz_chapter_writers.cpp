// The two chapter writers with hostile names (pieces of the input cut at zero bytes; the
// first piece is the language): the OGG text keeps two lines per chapter whatever the
// names hold, and the Matroska XML is either refused with "Illegal character" or holds
// only characters that XML allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chapters/chapter_document.h"
#include "chapters/chapter_time_list.h"
#include "chapters/chapter_uid.h"
#include "chapters/ogg_chapters.h"
#include "chapters/timecode.h"
#include "common/error.h"
#include "fuzz_input.h"

namespace {

constexpr std::size_t kMostPieces = 64;

// True when the text is well-formed UTF-8 holding only characters XML allows.
bool IsXmlText(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      if (lead < 0x20 && lead != '\t' && lead != '\r' && lead != '\n') return false;
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    std::uint32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF) return false;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names = fuzz::Pieces(data, size, kMostPieces);
  const std::string language = names.front();
  names.erase(names.begin());
  // One chapter a minute, the notice in the middle, and one chapter more than names.
  chapters::ChapterTimeList list;
  for (std::size_t k = 0; k <= names.size(); ++k) {
    list.push_back(k == names.size() / 2 && k > 0 ? std::string(chapters::kShortChapterNotice)
                                                  : chapters::SecondsToTimecode(60.0 * static_cast<double>(k)));
  }

  const std::vector<chapters::OggChapter> ogg = chapters::OggChaptersFromList(list, names);
  const std::string text = chapters::FormatOggChapters(ogg);
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') fuzz::Check(i + 1 < text.size() && text[i + 1] == '\n', "CR only before LF", text);
    if (text[i] == '\n') {
      fuzz::Check(i > 0 && text[i - 1] == '\r', "LF only after CR", text);
      ++lines;
      fuzz::Check(i + 1 == text.size() || text.compare(i + 1, 7, "CHAPTER") == 0, "every line a CHAPTER line", text);
    }
  }
  fuzz::Check(lines == 2 * ogg.size(), "two lines per chapter", text);

  try {
    chapters::ChapterUidSequence uids;
    const std::string xml =
        chapters::SerialiseChapterXml(chapters::BuildChapterXmlWithNames(list, names, language, uids));
    fuzz::Check(IsXmlText(xml), "only characters XML allows", xml);
  } catch (const common::Error& error) {
    fuzz::Check(std::string(error.what()) == "Illegal character", "only the illegal-character error", error.what());
  }
  return 0;
}
