/*
 * Converts text between UTF-8, Windows-1251 and the terminal's encoding, with every conversion
 * going through Convert, a wrapper around iconv. Convert also reports the offset where it stopped,
 * from which Utf8ToWindows1251 has DecodeUtf8 work out the refused character. The locale functions
 * look up the codeset on each call, so they follow the locale in force at that moment.
 */
#include "app/TextCodec.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstring>

namespace {

// Converts with iconv; on failure reports how far the input was converted.
bool Convert(const char *to, const char *from, const std::string &in, std::string *out,
             size_t *failedAt) {
  out->clear();
  *failedAt = 0;
  // Empty input succeeds before iconv_open, so it passes even for a codeset iconv does not know.
  if (in.empty()) return true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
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
    // E2BIG only says that buffer is full: iconv has advanced inPtr and inLeft, and the next round
    // goes on with the buffer emptied. Any other error stops with inPtr at the start of the
    // sequence that did not convert.
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  if (ok) {
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // A call without input writes the closing shift sequence that stateful encodings need; for the
    // others it adds nothing.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    result.append(buffer, outPtr - buffer);
  }
  *failedAt = static_cast<size_t>(inPtr - in.data());
  iconv_close(cd);
  *out = result;
  return ok;
}

// Decodes the UTF-8 character at text[at]; returns its length, 0 if invalid.
size_t DecodeUtf8(const std::string &text, size_t at, uint32_t *codePoint) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The mask strips the length bits from the lead byte. For D0 96 the length is 2 and the mask
  // 0x1F, leaving 0x10; the next byte adds six bits, 0x16, which gives 0x416.
  uint32_t value = length == 1 ? c : c & (0x7F >> length);
  for (size_t i = 1; i < length; i++) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3F);
  }
  *codePoint = value;
  return length;
}

const char *LocaleCodeset() {
  const char *codeset = nl_langinfo(CODESET);
  return codeset && *codeset ? codeset : "UTF-8";
}

}  // namespace

bool Utf8ToWindows1251(const std::string &utf8, std::string *out, std::string *refused,
                       uint32_t *codePoint) {
  size_t failedAt = 0;
  if (Convert("WINDOWS-1251", "UTF-8", utf8, out, &failedAt)) return true;
  size_t length = failedAt < utf8.size() ? DecodeUtf8(utf8, failedAt, codePoint) : 0;
  if (length == 0) {
    *codePoint = 0xFFFD;
    *refused = "\xEF\xBF\xBD";
  } else {
    *refused = utf8.substr(failedAt, length);
  }
  return false;
}

std::string Windows1251ToUtf8(const std::string &bytes) {
  std::string result, piece;
  size_t start = 0;
  // The comparison includes the end so that an empty text, or one ending in 0x98, still gets its
  // last, empty piece; the break below then ends the loop.
  while (start <= bytes.size()) {
    size_t end = bytes.find('\x98', start);
    if (end == std::string::npos) end = bytes.size();
    size_t failedAt;
    Convert("UTF-8", "WINDOWS-1251", bytes.substr(start, end - start), &piece, &failedAt);
    result += piece;
    if (end == bytes.size()) break;
    result += "\xEF\xBF\xBD";
    start = end + 1;
  }
  return result;
}

bool LocaleToUtf8(const std::string &text, std::string *utf8) {
  size_t failedAt;
  const char *codeset = LocaleCodeset();
  if (std::strcmp(codeset, "UTF-8") == 0) {
    // Still check that it is UTF-8.
    return Convert("UTF-8", "UTF-8", text, utf8, &failedAt);
  }
  if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    // The C locale: take the bytes as UTF-8, as most terminals send.
    return Convert("UTF-8", "UTF-8", text, utf8, &failedAt);
  }
  return Convert("UTF-8", codeset, text, utf8, &failedAt);
}

std::string Utf8ToLocale(const std::string &utf8) {
  const char *codeset = LocaleCodeset();
  if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
    return utf8;
  std::string out;
  size_t failedAt;
  // A failed conversion gives back the whole UTF-8 text, not the part converted so far.
  return Convert(codeset, "UTF-8", utf8, &out, &failedAt) ? out : utf8;
}
