#include "app/win32/WideText.h"

#include <windows.h>

namespace {

// Narrows to codePage; false when a character has no exact equivalent.
bool Narrow(UINT codePage, const std::wstring &wide, std::string *out) {
  out->clear();
  if (wide.empty()) return true;
  BOOL usedDefault = FALSE;
  bool exact = codePage != CP_UTF8;
  DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
  int n = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr,
                              0, nullptr, exact ? &usedDefault : nullptr);
  if (n <= 0 || usedDefault) return false;
  out->resize(n);
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), &(*out)[0], n,
                      nullptr, exact ? &usedDefault : nullptr);
  return !usedDefault;
}

}  // namespace

std::wstring Utf8ToWide(const std::string &utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

std::string WideToUtf8(const std::wstring &wide) {
  std::string utf8;
  Narrow(CP_UTF8, wide, &utf8);
  return utf8;
}

bool WideToAnsi(const std::wstring &wide, std::string *ansi) { return Narrow(CP_ACP, wide, ansi); }
