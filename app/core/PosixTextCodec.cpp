// The conversions on Linux: iconv, with the terminal's codeset from the
// locale.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstring>

#include "app/core/TextCodec.h"
#include "app/core/Utf8.h"
#include <cstring>

namespace {

// Converts with iconv; on failure reports how far the input was converted.
// With standIn (from UTF-8 only), a character the target lacks becomes its
// transliteration instead, and the conversion goes on.
bool Convert(const char *to, const char *from, const std::string &in, std::string *out,
             size_t *failedAt, bool standIn = false) {
  out->clear();
  *failedAt = 0;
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
  const char *codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
    return "UTF-8";
  return codeset;
}

}  // namespace

bool Utf8ToFileText(const std::string &utf8, std::string *out, std::string *refused,
                       uint32_t *codePoint) {
  size_t failedAt = 0;
  if (Convert("WINDOWS-1251", "UTF-8", utf8, out, &failedAt)) return true;
  RefuseCharacter(utf8, failedAt, refused, codePoint);
  return false;
}

std::string FileTextToUtf8(const std::string &bytes) {
  std::string result, piece;
  size_t start = 0;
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

const char *FileCodePageName() { return "Windows-1251"; }

bool LocaleToUtf8(const std::string &text, std::string *utf8) {
  // From UTF-8 to UTF-8 still checks that the text is UTF-8.
  size_t failedAt;
  return Convert("UTF-8", TerminalCodeset(), text, utf8, &failedAt);
}

std::string Utf8ToLocale(const std::string &utf8) {
  const char *codeset = TerminalCodeset();
  if (std::strcmp(codeset, "UTF-8") == 0) return utf8;
  std::string out;
  size_t failedAt;
  if (Convert(codeset, "UTF-8", utf8, &out, &failedAt)) return out;
  // Again, with a stand-in for each character the encoding lacks.
  if (Convert(codeset, "UTF-8", utf8, &out, &failedAt, true)) return out;
  return utf8;
}

std::string SystemErrorText(int code) {
  // strerror speaks the language of LC_MESSAGES in the terminal's encoding.
  char buffer[256];
  std::string text = strerror_r(code, buffer, sizeof buffer);
  return PathText(text);
}

