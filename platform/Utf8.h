// The pieces of UTF-8 handling that both systems' text conversions share.
#ifndef VELMORA_PLATFORM_UTF8_H
#define VELMORA_PLATFORM_UTF8_H

#include <cstdint>
#include <string>

// Decodes the UTF-8 character at text[at]; returns its length, 0 if invalid.
size_t DecodeUtf8(const std::string &text, size_t at, uint32_t *codePoint);

// Reports the character at failedAt of utf8 as refused: the character and
// its code point, or U+FFFD where the bytes are not UTF-8.
void RefuseCharacter(const std::string &utf8, size_t failedAt, std::string *refused,
                     uint32_t *codePoint);

// C0 controls, DEL and the C1 controls (U+0080 to U+009F): the characters
// a received text may not pass to a terminal, nor a name hold.
inline bool IsControlCode(uint32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

// A stand-in in plain ASCII for a character a terminal cannot show.
const char *Transliteration(uint32_t code);

#endif
