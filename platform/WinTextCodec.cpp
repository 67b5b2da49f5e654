// The conversions on Windows: the ANSI code page, the console's output code
// page and FormatMessage, through the system's own conversion calls.
#include <windows.h>

#include "platform/TextCodec.h"
#include "platform/Utf8.h"

namespace {

std::wstring Widen(UINT codePage, DWORD flags, const std::string &text, bool *ok) {
  *ok = true;
  if (text.empty()) return std::wstring();
  int n =
      MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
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

// Converts utf8 one character at a time with toLocale, putting the
// transliteration in place of each character it cannot convert.
template <class Converter>
std::string Transliterate(const std::string &utf8, Converter toLocale) {
  std::string out, piece;
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0xFFFD;
    size_t length = DecodeUtf8(utf8, at, &code);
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
      std::wstring wide = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.substr(at, length), &ok);
      ok = ok && Narrow(CP_ACP, wide, &piece);
    }
    if (!ok) {
      RefuseCharacter(utf8, at, refused, codePoint);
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
  UINT codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = CP_ACP;
  if (ok && Narrow(codePage, wide, &out)) return out;
  return Transliterate(utf8, [codePage](const std::string &piece, std::string *narrow) {
    bool widened;
    std::wstring one = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, piece, &widened);
    return widened && Narrow(codePage, one, narrow);
  });
}

std::string SystemErrorText(int code) {
  wchar_t *text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.' ||
                           wide.back() == L' '))
    wide.pop_back();
  std::string utf8;
  if (wide.empty() || !Narrow(CP_UTF8, wide, &utf8)) return "error " + std::to_string(code);
  return utf8;
}

bool ArgumentToUtf8(const std::string &argument, std::string *utf8) {
  bool ok;
  Widen(CP_UTF8, MB_ERR_INVALID_CHARS, argument, &ok);
  if (ok) *utf8 = argument;
  return ok;
}

std::string ArgumentText(const std::string &argument) { return argument; }

bool ArgumentToPath(const std::string &argument, std::string *path, std::string *refused,
                    uint32_t *codePoint) {
  // The file calls take the ANSI code page, as the file's texts are in it.
  return Utf8ToFileText(argument, path, refused, codePoint);
}
