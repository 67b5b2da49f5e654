// Conversions between the texts people type and the single-byte text the
// hardware configuration file carries: Windows-1251 on Linux; on Windows the
// system's ANSI code page, so that typed text reaches the file byte for byte.
#ifndef VELMORA_PLATFORM_TEXTCODEC_H
#define VELMORA_PLATFORM_TEXTCODEC_H

#include <cstdint>
#include <string>

// Converts UTF-8 to the file's code page. On a character it cannot hold (or
// a byte that is not UTF-8) returns false and reports that character as
// UTF-8 (or U+FFFD) and its code point; out is then unspecified.
bool Utf8ToFileText(const std::string &utf8, std::string *out, std::string *refused,
                    uint32_t *codePoint);

// Every byte converts; a byte the code page leaves unassigned (0x98 in
// Windows-1251) becomes U+FFFD.
std::string FileTextToUtf8(const std::string &bytes);

// The name of the file's code page, for messages.
const char *FileCodePageName();

// The encoding of the terminal (setlocale must have run; on Windows the ANSI
// code page of the arguments and the console's output code page). Text that
// cannot be converted passes as it is.
// What the terminal's encoding cannot show is transliterated („ and “ become
// ", a dash -, …) or shown as ?.
bool LocaleToUtf8(const std::string &text, std::string *utf8);
std::string Utf8ToLocale(const std::string &utf8);

// The terminal's codeset where the system has no conversion between it and
// UTF-8 (on Linux, glibc's gconv module for it is missing, as in minimal
// containers); empty otherwise. LocaleToUtf8 then takes only ASCII, and
// Utf8ToLocale writes ASCII with the stand-ins above. Windows converts with
// calls of its own, which are always there.
#ifdef _WIN32
inline std::string MissingTerminalConversion() { return std::string(); }
inline const char *OwnCodesetsOnly() { return nullptr; }
#else
std::string MissingTerminalConversion();

// For tests: the terminal's codeset is codeset in place of the locale's, and
// the system has a conversion for it only if converts, as a minimal
// container without gconv modules has none. A null codeset gives the
// system's own answers back.
void SetTerminalCodesetForTesting(const char *codeset, bool converts);

// The codesets the program converts by itself alone, for the message that
// refuses another (the static program's: Codesets.h); null where iconv
// converts whatever the system has.
const char *OwnCodesetsOnly();
#endif

// The command line's arguments. On Linux they are in the terminal's
// encoding, as LocaleToUtf8 reads them. On Windows they are UTF-8: the
// program entry converts the system's UTF-16 command line, so that no
// character is replaced by a look-alike of the ANSI code page on the way
// (a full-width quote must not end an argument, nor "Ｐ" become "P").
bool ArgumentToUtf8(const std::string &argument, std::string *utf8);
// An argument in UTF-8 for a message, whatever it holds.
std::string ArgumentText(const std::string &argument);

// An argument that names a file, as the system's file calls take it: on
// Linux its bytes; on Windows the ANSI code page, exactly. False where a
// character has no exact equivalent there, reporting it as Utf8ToFileText
// does: the path is refused, never opened as another that looks alike.
bool ArgumentToPath(const std::string &argument, std::string *path, std::string *refused,
                    uint32_t *codePoint);

// A path as the system spells it (the terminal's encoding on Linux, the ANSI
// code page on Windows), in UTF-8 for messages.
std::string PathText(const std::string &path);

// The system's text for an error code (errno on Linux, GetLastError on
// Windows), in UTF-8, in the user's language where the system has one. The
// static program gives the C locale's, in English: the user's language
// would come with gconv's modules.
std::string SystemErrorText(int code);

#endif
