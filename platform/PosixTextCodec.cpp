// The conversions on Linux. The file's Windows-1251 is converted here, from a
// table, so that it works where glibc's gconv modules are missing (minimal
// containers); only the terminal's encoding, when it is not UTF-8, goes
// through iconv. The static program has no iconv: its terminal's codeset is
// converted by the tables of Codesets.h, or refused.
#include <errno.h>
#if !defined(VELMORA_STATIC)
#include <iconv.h>
#endif
#include <langinfo.h>
#include <locale.h>
#include <string.h>

#include <cstring>

#include "platform/Codesets.h"
#include "platform/TextCodec.h"
#include "platform/Utf8.h"

namespace {

// The Windows-1251 byte of a character; false where the code page lacks it.
bool Windows1251Byte(uint32_t code, unsigned char *byte) {
  if (code < 0x80) {
    *byte = static_cast<unsigned char>(code);
    return true;
  }
  if (code >= 0x0410 && code <= 0x044F) {  // the common case, without a search
    *byte = static_cast<unsigned char>(0xC0 + (code - 0x0410));
    return true;
  }
  return CodesetByte(Windows1251Codeset(), code, byte);
}

void AppendUtf8(uint32_t code, std::string *out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | code >> 6);
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {  // the table holds nothing above U+FFFF
    *out += static_cast<char>(0xE0 | code >> 12);
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// DecodeUtf8, refusing what iconv refuses too: overlong forms, surrogates
// and code points above U+10FFFF.
size_t DecodeScalar(const std::string &text, size_t at, uint32_t *codePoint) {
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t code = 0;
  size_t length = DecodeUtf8(text, at, &code);
  if (length == 0 || code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 0;
  *codePoint = code;
  return length;
}

bool IsUtf8(const std::string &text) {
  uint32_t code;
  for (size_t at = 0, length; at < text.size(); at += length)
    if ((length = DecodeScalar(text, at, &code)) == 0) return false;
  return true;
}

bool IsAscii(const std::string &text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// What a terminal without a conversion gets: ASCII, each other character
// transliterated.
std::string AsciiStandIn(const std::string &utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0xFFFD;
    size_t length = DecodeScalar(utf8, at, &code);
    if (length == 0) length = 1;
    if (code < 0x80)
      out += static_cast<char>(code);
    else
      out += Transliteration(code);
    at += length;
  }
  return out;
}

const size_t kNoConversion = static_cast<size_t>(-1);

// What a test stands in for the locale's codeset and iconv's answer.
const char *g_TestCodeset = nullptr;
bool g_TestConverts = true;

#if defined(VELMORA_STATIC)
// A static program has no iconv: glibc's would load its conversions as
// modules of the glibc it was built with. UTF-8 needs none, the codesets of
// Codesets.h have tables of the program's own (OwnTerminalCodeset), and any
// other terminal codeset is refused as one without a conversion.
using iconv_t = void *;
bool OpenConversion(const char *, const char *, iconv_t *) { return false; }
size_t iconv(iconv_t, char **, size_t *, char **, size_t *) { return static_cast<size_t>(-1); }
void iconv_close(iconv_t) {}
#else
// iconv's conversion between two codesets; false where it has none.
bool OpenConversion(const char *to, const char *from, iconv_t *cd) {
  if (g_TestCodeset != nullptr && !g_TestConverts) return false;
  *cd = iconv_open(to, from);
  return *cd != reinterpret_cast<iconv_t>(-1);
}
#endif

// Converts with iconv; on failure reports how far the input was converted,
// or kNoConversion where iconv has no such conversion (its gconv module is
// missing). With standIn (from UTF-8 only), a character the target lacks
// becomes its transliteration instead, and the conversion goes on.
bool Convert(const char *to, const char *from, const std::string &in, std::string *out,
             size_t *failedAt, bool standIn = false) {
  out->clear();
  *failedAt = 0;
  if (in.empty()) return true;
  iconv_t cd;
  if (!OpenConversion(to, from, &cd)) {
    *failedAt = kNoConversion;
    return false;
  }
  std::string result;
  char buffer[1024];
  char *inPtr = const_cast<char *>(in.data());
  size_t inLeft = in.size();
  bool ok = true;
  while (inLeft > 0) {
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    result.append(buffer, outPtr - buffer);
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (!standIn) {
      ok = false;
      break;
    }
    uint32_t code = 0xFFFD;
    size_t length = DecodeUtf8(in, inPtr - in.data(), &code);
    if (length == 0 || length > inLeft) length = 1;
    result += Transliteration(code);
    inPtr += length;
    inLeft -= length;
  }
  if (ok) {
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    result.append(buffer, outPtr - buffer);
  }
  *failedAt = static_cast<size_t>(inPtr - in.data());
  iconv_close(cd);
  out->swap(result);
  return ok;
}

// The terminal's encoding. The C locale's ASCII is taken as UTF-8, which is
// what most terminals send and show.
const char *TerminalCodeset() {
  const char *codeset = g_TestCodeset != nullptr ? g_TestCodeset : nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
    return "UTF-8";
  return codeset;
}

bool TerminalIsUtf8() { return std::strcmp(TerminalCodeset(), "UTF-8") == 0; }

// The program's own table for the terminal's codeset: the static program's
// only conversion. Elsewhere iconv converts, as it always has.
const CCodeset *OwnTerminalCodeset() {
#if defined(VELMORA_STATIC)
  return FindCodeset(TerminalCodeset());
#else
  return nullptr;
#endif
}

}  // namespace

bool Utf8ToFileText(const std::string &utf8, std::string *out, std::string *refused,
                    uint32_t *codePoint) {
  out->clear();
  out->reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0;
    unsigned char byte = 0;
    size_t length = DecodeScalar(utf8, at, &code);
    if (length == 0) {
      *codePoint = 0xFFFD;
      *refused = "\xEF\xBF\xBD";
      return false;
    }
    if (!Windows1251Byte(code, &byte)) {
      RefuseCharacter(utf8, at, refused, codePoint);
      return false;
    }
    *out += static_cast<char>(byte);
    at += length;
  }
  return true;
}

std::string FileTextToUtf8(const std::string &bytes) {
  std::string result;
  result.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    AppendUtf8(CodesetCharacter(Windows1251Codeset(), byte), &result);
  }
  return result;
}

const char *FileCodePageName() { return "Windows-1251"; }

bool LocaleToUtf8(const std::string &text, std::string *utf8) {
  if (TerminalIsUtf8()) {
    if (!IsUtf8(text)) return false;
    *utf8 = text;
    return true;
  }
  if (const CCodeset *own = OwnTerminalCodeset()) return CodesetToUtf8(*own, text, utf8);
  size_t failedAt;
  if (Convert("UTF-8", TerminalCodeset(), text, utf8, &failedAt)) return true;
  // ASCII reads the same in every codeset a locale may have.
  if (failedAt == kNoConversion && IsAscii(text)) {
    *utf8 = text;
    return true;
  }
  return false;
}

std::string Utf8ToLocale(const std::string &utf8) {
  if (TerminalIsUtf8()) return utf8;
  if (const CCodeset *own = OwnTerminalCodeset()) return Utf8ToCodeset(*own, utf8);
  const char *codeset = TerminalCodeset();
  std::string out;
  size_t failedAt;
  if (Convert(codeset, "UTF-8", utf8, &out, &failedAt)) return out;
  if (failedAt == kNoConversion) return AsciiStandIn(utf8);
  // Again, with a stand-in for each character the encoding lacks.
  if (Convert(codeset, "UTF-8", utf8, &out, &failedAt, true)) return out;
  return utf8;
}

std::string MissingTerminalConversion() {
  if (TerminalIsUtf8() || OwnTerminalCodeset() != nullptr) return std::string();
  const char *codeset = TerminalCodeset();
  iconv_t cd;
  if (!OpenConversion("UTF-8", codeset, &cd)) return codeset;
  iconv_close(cd);
  return std::string();
}

void SetTerminalCodesetForTesting(const char *codeset, bool converts) {
  g_TestCodeset = codeset;
  g_TestConverts = converts;
}

const char *OwnCodesetsOnly() {
#if defined(VELMORA_STATIC)
  return OwnCodesetNames();
#else
  return nullptr;
#endif
}

std::string SystemErrorText(int code) {
#if defined(VELMORA_STATIC)
  // The C locale's reason, in English: the user's language would come from
  // gettext, which converts its catalogues to the terminal's codeset with
  // gconv's modules.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const char *text = c != static_cast<locale_t>(0) ? strerror_l(code, c) : nullptr;
  if (text != nullptr) return text;
  return "error " + std::to_string(code);
#else
  // strerror speaks the language of LC_MESSAGES in the terminal's encoding.
  char buffer[256];
  std::string text = strerror_r(code, buffer, sizeof buffer);
  return PathText(text);
#endif
}

bool ArgumentToUtf8(const std::string &argument, std::string *utf8) {
  return LocaleToUtf8(argument, utf8);
}

std::string ArgumentText(const std::string &argument) { return PathText(argument); }

bool ArgumentToPath(const std::string &argument, std::string *path, std::string *, uint32_t *) {
  *path = argument;
  return true;
}
