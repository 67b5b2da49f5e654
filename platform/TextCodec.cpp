// What the conversions share; each system's own are in PosixTextCodec.cpp
// and WinTextCodec.cpp.
#include "platform/TextCodec.h"

#include "platform/Utf8.h"

// Decoding takes the length from the lead byte and checks only the form of the bytes, so overlong
// forms and surrogates pass unless the caller filters them, as DecodeScalar does. The offset must
// lie inside the text.
size_t DecodeUtf8(const std::string &text, size_t at, uint32_t *codePoint) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  size_t length = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The mask drops the length bits: for E2 80 94 it is 0x0F, leaving 2, which the loop turns into
  // 0x80 and then 0x2014.
  uint32_t value = length == 1 ? c : c & (0x7F >> length);
  for (size_t i = 1; i < length; i++) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3F);
  }
  *codePoint = value;
  return length;
}

void RefuseCharacter(const std::string &utf8, size_t failedAt, std::string *refused,
                     uint32_t *codePoint) {
  // An offset at the end of the text is reported as U+FFFD, without reading past it.
  size_t length = failedAt < utf8.size() ? DecodeUtf8(utf8, failedAt, codePoint) : 0;
  if (length == 0) {
    *codePoint = 0xFFFD;
    *refused = "\xEF\xBF\xBD";
  } else {
    *refused = utf8.substr(failedAt, length);
  }
}

const char *Transliteration(uint32_t code) {
  switch (code) {
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x00AB:
    case 0x00BB: return "\"";
    case 0x2018:
    case 0x2019:
    case 0x201A: return "'";
    case 0x2013:
    case 0x2014: return "-";
    case 0x2026: return "...";
    case 0x2116: return "No.";
    case 0x00A0: return " ";
    // U+FFFD, which callers pass for undecodable bytes, also lands here.
    default: return "?";
  }
}

std::string PathText(const std::string &path) {
  std::string utf8;
  // A failed conversion may leave utf8 partly filled, so the original bytes are returned instead.
  return LocaleToUtf8(path, &utf8) ? utf8 : path;
}
