// Conversions between the texts people type and the single-byte
// Windows-1251 text the hardware configuration file carries.
#ifndef VELMORA_APP_TEXTCODEC_H
#define VELMORA_APP_TEXTCODEC_H

#include <cstdint>
#include <string>

// Converts UTF-8 to Windows-1251. On a character Windows-1251 cannot hold
// (or a byte that is not UTF-8) returns false and reports that character as
// UTF-8 (or U+FFFD) and its code point; out is then unspecified.
bool Utf8ToWindows1251(const std::string &utf8, std::string *out,
                       std::string *refused, uint32_t *codePoint);

// Every byte converts; the one byte Windows-1251 leaves unassigned (0x98)
// becomes U+FFFD.
std::string Windows1251ToUtf8(const std::string &bytes);

// The encoding of the terminal, from the locale (setlocale must have run).
// Text in an encoding that cannot be converted passes as it is.
bool LocaleToUtf8(const std::string &text, std::string *utf8);
std::string Utf8ToLocale(const std::string &utf8);

#endif
