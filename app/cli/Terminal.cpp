#include "app/cli/Terminal.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/cli/ExitStatus.h"
#include "app/core/Messages.h"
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

CTerminal CTerminal::Standard() { return CTerminal(std::cout, 1, std::cerr, 2); }

CTerminal::CTerminal(std::ostream &out, std::ostream &err) : CTerminal(out, 0, err, 0) {}

CTerminal::CTerminal(std::ostream &out, int outDescriptor, std::ostream &err, int errDescriptor)
    : m_Out(&out), m_Err(&err), m_OutDescriptor(outDescriptor), m_ErrDescriptor(errDescriptor) {}

CTerminal::EKind CTerminal::OutKind() const {
  if (m_OutClosed) return Closed;
  return m_OutDescriptor != 0 && CPlatform::Current()->IsConsole(m_OutDescriptor) ? Console : File;
}

CTerminal::EKind CTerminal::ErrKind() const {
  return m_ErrDescriptor != 0 && CPlatform::Current()->IsConsole(m_ErrDescriptor) ? Console : File;
}

void CTerminal::Out(const std::string &utf8) {
  if (m_OutClosed) return;
  Write(*m_Out, OutKind() == Console ? m_OutDescriptor : 0, utf8);
}

void CTerminal::Err(const std::string &utf8) {
  if (!m_OutClosed) m_Out->flush();
  Write(*m_Err, ErrKind() == Console ? m_ErrDescriptor : 0, utf8);
  m_Err->flush();
}

void CTerminal::Write(std::ostream &stream, int console, const std::string &utf8) {
  if (console != 0) {
    // Written as characters, after what the stream already holds.
    stream.flush();
    CPlatform::Current()->WriteConsole(console, Escaped(utf8, false) + "\n");
    return;
  }
  stream << Utf8ToLocale(Escaped(utf8, false)) << '\n';
}

int CTerminal::Close(int status) {
  if (m_OutClosed) return status;
  // As GNU tools do: output that did not reach its file is a failure.
  m_Out->flush();
  bool failed = !*m_Out;
  int code = errno;
  if (m_OutDescriptor == 1 && std::fclose(stdout) != 0 && !failed) {
    failed = true;
    code = errno;
  }
  m_OutClosed = true;
  if (!failed) return status;
  bool written = status == ExitWritten && !m_Written.empty();
  try {
    Err(MsgStandardOutputFailed(SystemErrorText(code)));
    if (written) Err(m_Written);
  } catch (const std::bad_alloc &) {
  }
  // The file stands, and only its message was lost. Any other command's
  // answer did not reach its reader, whatever it found.
  return written ? status : ExitWriteFailed;
}

std::string Visible(const std::string &utf8) { return Escaped(utf8, true); }

std::string Quoted(const std::string &path) { return "„" + Visible(PathText(path)) + "“"; }

std::string Listed(const std::vector<std::string> &items) {
  std::string text;
  for (const std::string &item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}
