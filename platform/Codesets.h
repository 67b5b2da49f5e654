// The single-byte Cyrillic codesets the program converts with tables of its
// own: Windows-1251, the file's, and the terminal encodings a Cyrillic
// locale may have (KOI8-R, ISO-8859-5, CP866). The static program has no
// other conversion, since glibc's iconv would load the conversions of the
// glibc it was built with (its gconv modules) into a program linked with
// its own.
#ifndef VELMORA_PLATFORM_CODESETS_H
#define VELMORA_PLATFORM_CODESETS_H

#include <cstdint>
#include <string>

// Bytes below 0x80 are ASCII; Upper holds the characters of 0x80 to 0xFF,
// 0 where the codeset leaves a byte unassigned.
struct CCodeset {
  const char *Name;  // as messages name it, such as "KOI8-R"
  const uint16_t *Upper;
};

const CCodeset &Windows1251Codeset();

// The codeset a locale's name for it stands for (nl_langinfo(CODESET)
// spells them "CP1251", "KOI8-R", "ISO-8859-5", "CP866"; "WINDOWS-1251",
// "ISO8859-5" and "IBM866" are taken too, in either case); null for any
// other.
const CCodeset *FindCodeset(const char *name);

// The names of the codesets above, with UTF-8 first, for messages.
const char *OwnCodesetNames();

// The character of a byte; U+FFFD for an unassigned one.
uint32_t CodesetCharacter(const CCodeset &codeset, unsigned char byte);
// The byte of a character; false where the codeset lacks it.
bool CodesetByte(const CCodeset &codeset, uint32_t code, unsigned char *byte);

// A text in the codeset as UTF-8; false, at the first unassigned byte.
bool CodesetToUtf8(const CCodeset &codeset, const std::string &bytes, std::string *utf8);
// UTF-8 in the codeset: a character it lacks, and a byte that is not
// UTF-8, become a stand-in in ASCII (Transliteration).
std::string Utf8ToCodeset(const CCodeset &codeset, const std::string &utf8);

#endif
