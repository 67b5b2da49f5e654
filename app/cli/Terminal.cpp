#include "app/cli/Terminal.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/Platform.h"
#include "platform/TextCodec.h"
#include "platform/Utf8.h"

namespace {

// Shows every control character (C0, DEL, C1) and every byte that is not
// UTF-8 as an escape. oneLine: LF, CR and tab are escaped too, so that
// the text stays on its line; otherwise CR LF and LF are line breaks and a
// tab stays, as the program's own texts use them. A backslash stays as it
// is, so that a Windows path reads as it was typed.
std::string Escaped(const std::string &utf8, bool oneLine) {
  std::string result;
  result.reserve(utf8.size());
  char code[8];
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    const char *named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
    if (oneLine && named != nullptr) {
      result += named;
      i++;
      continue;
    }
    if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
      i++;
      continue;
    }
    if (c < 0x80 && (c == '\n' || c == '\t' || !IsControlCode(c))) {
      result += utf8[i++];
      continue;
    }
    // Only well-formed UTF-8 passes: no overlong form (which could smuggle
    // a control character), no surrogate, nothing past U+10FFFF.
    uint32_t point = 0;
    size_t length = c >= 0x80 ? DecodeUtf8(utf8, i, &point) : 0;
    uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    bool wellFormed =
        length > 1 && point >= least && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    if (wellFormed && IsControlCode(point)) {
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(point));
      result += code;
    } else if (wellFormed) {
      result.append(utf8, i, length);
    } else {
      std::snprintf(code, sizeof code, "\\x%02X", c);
      result += code;
      length = 1;
    }
    i += length;
  }
  return result;
}

}  // namespace

void Print(std::ostream &stream, const std::string &utf8) {
  // Standard output is flushed once, at the end, unless an error line
  // follows what it holds: a file of a million devices prints a million
  // lines.
  if (&stream != &std::cout) std::cout.flush();
  int standard = &stream == &std::cout ? 1 : &stream == &std::cerr ? 2 : 0;
  if (standard != 0 && CPlatform::Current()->IsConsole(standard)) {
    // Written as characters, after what the stream already holds.
    stream.flush();
    CPlatform::Current()->WriteConsole(standard, Escaped(utf8, false) + "\n");
    return;
  }
  stream << Utf8ToLocale(Escaped(utf8, false)) << '\n';
  if (&stream != &std::cout) stream.flush();
}

std::string Visible(const std::string &utf8) { return Escaped(utf8, true); }

std::string Quoted(const std::string &path) { return "„" + Visible(PathText(path)) + "“"; }
