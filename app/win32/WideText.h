// The Win32 window's conversions between UTF-8 and the wide text of the
// Win32 calls.
#ifndef VELMORA_APP_WIN32_WIDETEXT_H
#define VELMORA_APP_WIN32_WIDETEXT_H

#include <string>

std::wstring Utf8ToWide(const std::string &utf8);
std::string WideToUtf8(const std::wstring &wide);

// The text in the ANSI code page, as the file calls take a path; false when
// a character has no exact equivalent there.
bool WideToAnsi(const std::wstring &wide, std::string *ansi);

#endif
