#include "si/SITextParser.h"

#include <cstring>

namespace {

bool IsSpecial(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == '=' || c == ';' ||
         c == '\\';
}

// Names and values start in a buffer of at least this many bytes.
const int32_t kLeastBufferSize = 16;
// Beyond this a single name or value is refused rather than grown further.
const int32_t kMostBufferSize = 0x40000000;

}  // namespace

CSITextParser::CSITextParser(int32_t bufferSize)
    : m_Text(nullptr), m_BufferSize(bufferSize > kLeastBufferSize ? bufferSize
                                                                  : kLeastBufferSize),
      m_Scratch(nullptr), m_ScratchSize(0) {
  m_Text = new char[m_BufferSize];
}

CSITextParser::CSITextParser(CBasicStream *stream, int32_t bufferSize)
    : CSIParser(stream), m_Text(nullptr),
      m_BufferSize(bufferSize > kLeastBufferSize ? bufferSize : kLeastBufferSize),
      m_Scratch(nullptr), m_ScratchSize(0) {
  m_Text = new char[m_BufferSize];
}

CSITextParser::~CSITextParser() {
  delete[] m_Text;
  delete[] m_Scratch;
}

// ---------------------------------------------------------------- writing

void CSITextParser::Write(CSISection *section) { WriteSection(section); }

void CSITextParser::WriteSection(const CSISection *section) {
  CBasicStream *out = m_Stream;
  uint32_t count = section->GetItemCount();
  for (uint32_t i = 0; i < count; i++) {
    const CSIBase *item = section->GetItem(i);
    if (item->GetType() == CSIBase::TypeRecord) {
      const CSIRecord *record = static_cast<const CSIRecord *>(item);
      out->PutChar('(');
      out->PutChar(' ');
      WriteText(record->NameRef().Get());
      out->PutChar('=');
      WriteText(record->ValueRef().Get());
      out->PutChar(';');
      out->PutChar('\r');
      out->PutChar('\n');
    } else if (item->GetType() == CSIBase::TypeSection) {
      out->PutChar('{');
      out->PutChar(' ');
      WriteText(item->NameRef().Get());
      out->PutChar(';');
      out->PutChar('\r');
      out->PutChar('\n');
      WriteSection(static_cast<const CSISection *>(item));
      out->PutChar('\r');
      out->PutChar('\n');
      out->PutChar('}');
      out->PutChar('\r');
      out->PutChar('\n');
    }
  }
}

void CSITextParser::WriteText(const char *text) {
  if (text == nullptr || text[0] == '\0') return;
  uint32_t length = 0;
  const char *escaped = Escape(text, &length);
  // A text that does not fit must not vanish from the document unnoticed.
  if (!m_Stream->Write(escaped, length))
    throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(),
                       m_Stream->GetSize(), m_Stream->GetPosition(), length);
}

const char *CSITextParser::Escape(const char *text, uint32_t *length) {
  CObjStack<int> positions;
  int n = 0;
  for (; text[n] != '\0'; n++)
    if (IsSpecial(text[n])) positions.Push(n);
  if (positions.GetCount() == 0) {
    *length = static_cast<uint32_t>(n);
    return text;
  }
  uint32_t total = static_cast<uint32_t>(n) + positions.GetCount();
  ReserveScratch(total + 1);
  char *out = m_Scratch + total;
  *out = '\0';
  for (int source = n - 1; source >= 0; source--) {
    *--out = text[source];
    if (positions.GetCount() > 0 && positions.Peek(0) == source) {
      positions.Pop();
      *--out = '\\';
    }
  }
  *length = total;
  return m_Scratch;
}

// ---------------------------------------------------------------- reading

bool CSITextParser::Read(CSISection *section) {
  CSISection *current = section;
  CObjStack<CSISection *> enclosing;
  try {
    // The text of a section without children is empty, and reads as such.
    if (m_Stream->AtEnd()) return true;
    for (;;) {
      int token = NextToken();
      if (token == TokenEnd) break;
      if (token == TokenRecord) {
        ReadText('=');
        // The name leaves the scratch buffer before the value needs it.
        ULCharHolder name(Unescape(m_Text));
        ReadText(';');
        current->SetRecord(name.Get(), Unescape(m_Text));
      } else if (token == TokenSectionStart) {
        ReadText(';');
        CSISection *child = current->AddSection(Unescape(m_Text));
        // A refused (empty) name leaves the entries in the current section.
        if (!child->IsNull()) {
          enclosing.Push(current);
          current = child;
        }
      } else if (enclosing.GetCount() > 0) {
        current = enclosing.Pop();
      }
    }
  } catch (EBasicStream &) {
    return false;
  }
  return true;
}

int CSITextParser::NextToken() {
  unsigned char byte;
  do {
    byte = m_Stream->GetChar();
  } while (byte != '(' && byte != '{' && byte != '}' && !m_Stream->AtEnd());
  if (m_Stream->AtEnd()) return TokenEnd;
  m_Stream->GetChar();  // the space after ( and {, the CR after }
  if (byte == '(') return TokenRecord;
  if (byte == '{') return TokenSectionStart;
  return TokenSectionEnd;
}

void CSITextParser::ReadText(char terminator) {
  int32_t i = 0;
  unsigned char previous = 0;
  for (;;) {
    unsigned char byte = m_Stream->GetChar();
    if (byte == static_cast<unsigned char>(terminator) && previous != '\\') break;
    if (i == m_BufferSize - 1) {
      // Long texts are read whole: the buffer doubles.
      if (m_BufferSize >= kMostBufferSize)
        throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(),
                           m_Stream->GetSize(), m_Stream->GetPosition(), 1);
      char *text = new char[m_BufferSize * 2];
      std::memcpy(text, m_Text, i);
      delete[] m_Text;
      m_Text = text;
      m_BufferSize *= 2;
    }
    m_Text[i++] = static_cast<char>(byte);
    // An escaped backslash escapes nothing after it: "\\;" ends the text.
    previous = byte == '\\' && previous == '\\' ? 0 : byte;
  }
  m_Text[i] = '\0';
}

const char *CSITextParser::Unescape(const char *text) {
  size_t n = std::strlen(text);
  ReserveScratch(static_cast<uint32_t>(n + 1));
  char *out = m_Scratch;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p == '\\' && *++p == '\0') break;
    *out++ = *p;
  }
  *out = '\0';
  return m_Scratch;
}

void CSITextParser::ReserveScratch(uint32_t size) {
  if (static_cast<int64_t>(size) <= m_ScratchSize) return;
  delete[] m_Scratch;
  m_Scratch = nullptr;
  m_ScratchSize = 0;
  m_Scratch = new char[size];
  m_ScratchSize = static_cast<int32_t>(size);
}
