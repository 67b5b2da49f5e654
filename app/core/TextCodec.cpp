#include "app/TextCodec.h"

namespace {

// Decodes the UTF-8 character at text[at]; returns its length, 0 if invalid.
size_t DecodeUtf8(const std::string &text, size_t at, uint32_t *codePoint) {
  // The lead byte alone gives the length; a continuation byte or one from 0xF8 up gives 0.
  // codePoint is written only on success, so a caller's preset value survives a failure.
  unsigned char c = static_cast<unsigned char>(text[at]);
  size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // Keeps the lead byte's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4. E2 80 9C
  // goes 0x2, 0x80, 0x201C.
  uint32_t value = length == 1 ? c : c & (0x7F >> length);
  for (size_t i = 1; i < length; i++) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3F);
  }
  *codePoint = value;
  return length;
}

// Reports the character at failedAt as refused.
void Refuse(const std::string &utf8, size_t failedAt, std::string *refused, uint32_t *codePoint) {
  // At the end of the text, or on bytes that do not decode, there is no character to show, so
  // U+FFFD is reported in its place.
  size_t length = failedAt < utf8.size() ? DecodeUtf8(utf8, failedAt, codePoint) : 0;
  if (length == 0) {
    *codePoint = 0xFFFD;
    *refused = "\xEF\xBF\xBD";
  } else {
    *refused = utf8.substr(failedAt, length);
  }
}

// A stand-in in plain ASCII for a character a terminal cannot show.
const char *Transliteration(uint32_t code) {
  switch (code) {
    case 0x201C: case 0x201D: case 0x201E: case 0x00AB: case 0x00BB: return "\"";
    case 0x2018: case 0x2019: case 0x201A: return "'";
    case 0x2013: case 0x2014: return "-";
    case 0x2026: return "...";
    case 0x2116: return "No.";
    case 0x00A0: return " ";
    // Also what undecodable bytes become, since callers preset code to 0xFFFD.
    default: return "?";
  }
}

// Converts utf8 one character at a time with toLocale, putting the
// transliteration in place of each character it cannot convert.
template <class Converter>
std::string Transliterate(const std::string &utf8, Converter toLocale) {
  std::string out, piece;
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0xFFFD;
    size_t length = DecodeUtf8(utf8, at, &code);
    // An invalid byte is stepped over alone, so the loop always advances and decoding resumes at
    // the next byte.
    if (length == 0) length = 1;
    if (toLocale(utf8.substr(at, length), &piece))
      out += piece;
    else
      out += Transliteration(code);
    at += length;
  }
  return out;
}

}  // namespace

std::string PathText(const std::string &path) {
  std::string utf8;
  // Text that does not convert is returned as its raw bytes, so the caller still has something to
  // show.
  return LocaleToUtf8(path, &utf8) ? utf8 : path;
}

#ifdef _WIN32
#include <windows.h>

namespace {

std::wstring Widen(UINT codePage, DWORD flags, const std::string &text, bool *ok) {
  *ok = true;
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here as a
  // success.
  if (text.empty()) return std::wstring();
  // The first call only measures; the second fills a string of exactly that size.
  int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) {
    *ok = false;
    return std::wstring();
  }
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

// Narrows to codePage; false when a character has no exact equivalent.
bool Narrow(UINT codePage, const std::wstring &wide, std::string *out) {
  out->clear();
  if (wide.empty()) return true;
  BOOL usedDefault = FALSE;
  // For CP_UTF8 Windows rejects a used-default pointer, so it is passed only for other code pages.
  // There WC_NO_BEST_FIT_CHARS stops a lookalike from being put in silently, and usedDefault tells
  // of a character that has no equivalent.
  bool exact = codePage != CP_UTF8;
  int n = WideCharToMultiByte(codePage, exact ? WC_NO_BEST_FIT_CHARS : 0, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr,
                              exact ? &usedDefault : nullptr);
  if (n <= 0 || usedDefault) return false;
  out->resize(n);
  WideCharToMultiByte(codePage, exact ? WC_NO_BEST_FIT_CHARS : 0, wide.data(),
                      static_cast<int>(wide.size()), &(*out)[0], n, nullptr,
                      exact ? &usedDefault : nullptr);
  return !usedDefault;
}

}  // namespace

bool Utf8ToFileText(const std::string &utf8, std::string *out, std::string *refused,
                    uint32_t *codePoint) {
  // Character by character, to name the first one that does not fit.
  out->clear();
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0;
    size_t length = DecodeUtf8(utf8, at, &code);
    bool ok = length > 0;
    std::string piece;
    if (ok) {
      // Up to UTF-16 and down to the ANSI code page; a four-byte character becomes a surrogate
      // pair, and both halves reach Narrow together.
      std::wstring wide = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.substr(at, length), &ok);
      ok = ok && Narrow(CP_ACP, wide, &piece);
    }
    if (!ok) {
      // out keeps the characters converted before this one, so only the return value tells whether
      // it is complete.
      Refuse(utf8, at, refused, codePoint);
      return false;
    }
    *out += piece;
    at += length;
  }
  return true;
}

std::string FileTextToUtf8(const std::string &bytes) {
  bool ok;
  std::wstring wide = Widen(CP_ACP, 0, bytes, &ok);
  // Windows passes the code page's unassigned bytes through as C1 controls.
  for (wchar_t &c : wide)
    if (c >= 0x80 && c <= 0x9F) c = 0xFFFD;
  std::string out;
  Narrow(CP_UTF8, wide, &out);
  return out;
}

const char *FileCodePageName() { return "ANSI"; }

bool LocaleToUtf8(const std::string &text, std::string *utf8) {
  bool ok;
  std::wstring wide = Widen(CP_ACP, 0, text, &ok);
  return ok && Narrow(CP_UTF8, wide, utf8);
}

std::string Utf8ToLocale(const std::string &utf8) {
  bool ok;
  std::wstring wide = Widen(CP_UTF8, 0, utf8, &ok);
  std::string out;
  // The console's output code page can differ from the ANSI one that LocaleToUtf8 reads with. It
  // is 0 where the process has no console, and the ANSI code page then serves.
  UINT codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = CP_ACP;
  if (ok && Narrow(codePage, wide, &out)) return out;
  // Only the characters that fail alone are replaced; the rest keep their exact conversion.
  return Transliterate(utf8, [codePage](const std::string &piece, std::string *narrow) {
    bool widened;
    std::wstring one = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, piece, &widened);
    return widened && Narrow(codePage, one, narrow);
  });
}

std::string SystemErrorText(int code) {
  wchar_t *text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the message and stores its address in text, hence
  // the cast; it is copied into wide before LocalFree releases it.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0,
                           reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied".
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.' ||
                           wide.back() == L' '))
    wide.pop_back();
  std::string utf8;
  if (wide.empty() || !Narrow(CP_UTF8, wide, &utf8)) return "error " + std::to_string(code);
  return utf8;
}

#else
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstring>

namespace {

// Converts with iconv; on failure reports how far the input was converted.
bool Convert(const char *to, const char *from, const std::string &in, std::string *out,
             size_t *failedAt) {
  // out is cleared before in is read, so the two must be different strings.
  out->clear();
  *failedAt = 0;
  // Empty input succeeds before iconv_open, even for an encoding iconv does not know.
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
    // E2BIG only means that buffer is full: its bytes are already in result, and the next round
    // goes on from inPtr. Any other error leaves inPtr at the character that failed, which is
    // where failedAt comes from.
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  if (ok) {
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // A null input makes iconv write whatever returns a stateful encoding to its initial state;
    // without it such output could end mid-shift.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    result.append(buffer, outPtr - buffer);
  }
  *failedAt = static_cast<size_t>(inPtr - in.data());
  iconv_close(cd);
  *out = result;
  return ok;
}

// The terminal's encoding. The C locale's ASCII is taken as UTF-8, which is
// what most terminals send and show.
const char *TerminalCodeset() {
  // This follows the locale the process has set; until setlocale is called that is the C locale,
  // whose codeset glibc names ANSI_X3.4-1968.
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
  Refuse(utf8, failedAt, refused, codePoint);
  return false;
}

std::string FileTextToUtf8(const std::string &bytes) {
  std::string result, piece;
  size_t start = 0;
  // 0x98 is the one byte Windows-1251 leaves unassigned, and iconv would stop there, so the text
  // is converted in pieces around it. For "a\x98" the first round adds "a" and U+FFFD and sets
  // start to 2, the size; the <= allows a last round, which converts an empty piece and leaves.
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
  // No conversion is needed, and the text is not checked either: invalid bytes go out as they are.
  if (std::strcmp(codeset, "UTF-8") == 0) return utf8;
  std::string out;
  size_t failedAt;
  if (Convert(codeset, "UTF-8", utf8, &out, &failedAt)) return out;
  // Again, with a stand-in for each character the encoding lacks.
  iconv_t cd = iconv_open(codeset, "UTF-8");
  // With no converter for the codeset, the UTF-8 itself is the best there is to show.
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  out.clear();
  char buffer[1024];
  char *inPtr = const_cast<char *>(utf8.data());
  size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    // Goes on after a clean stretch or a full buffer; what falls through is a character the
    // codeset lacks or bytes that are not UTF-8.
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    uint32_t code = 0xFFFD;
    size_t length = DecodeUtf8(utf8, inPtr - utf8.data(), &code);
    if (length == 0) length = 1;
    out += Transliteration(code);
    inPtr += length;
    inLeft -= length;
  }
  char *outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, outPtr - buffer);
  iconv_close(cd);
  return out;
}

std::string SystemErrorText(int code) {
  // strerror speaks the language of LC_MESSAGES in the terminal's encoding.
  char buffer[256];
  // This is the GNU strerror_r, which returns the message and may leave buffer unused, so the text
  // is taken from the return value.
  std::string text = strerror_r(code, buffer, sizeof buffer);
  return PathText(text);
}

#endif
