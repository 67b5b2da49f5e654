// The pieces of UTF-8 handling that both systems' text conversions share.
#ifndef VELMORA_APP_CORE_UTF8_H
#define VELMORA_APP_CORE_UTF8_H

#include <cstdint>
#include <string>

// Decodes the UTF-8 character at text[at]; returns its length, 0 if invalid.
size_t DecodeUtf8(const std::string &text, size_t at, uint32_t *codePoint);

// Reports the character at failedAt of utf8 as refused: the character and
// its code point, or U+FFFD where the bytes are not UTF-8.
void RefuseCharacter(const std::string &utf8, size_t failedAt, std::string *refused,
                     uint32_t *codePoint);

// A stand-in in plain ASCII for a character a terminal cannot show.
const char *Transliteration(uint32_t code);

#endif
