#include "si/SITextParser.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/BasicStream.h"

namespace {

bool IsSpecial(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == '=' || c == ';' || c == '\\';
}

// Names and values start in a buffer of at least this many bytes.
const int32_t kLeastBufferSize = 16;
// Beyond this a single name or value is refused rather than grown further.
const int32_t kMostBufferSize = 0x40000000;
// Escaped texts of at least this many bytes are written without a copy.
const size_t kEscapeInPlace = 65536;
// Gathered values of at least this many bytes go to their record as read.
const size_t kTakeText = 1 << 20;

}  // namespace

CSITextParser::CSITextParser(int32_t bufferSize)
    : m_BufferSize(bufferSize > kLeastBufferSize ? bufferSize : kLeastBufferSize),
      m_FirstBufferSize(m_BufferSize) {
  m_Text = new char[m_BufferSize];
}

CSITextParser::CSITextParser(CBasicStream *stream, int32_t bufferSize)
    : CSIParser(stream),
      m_BufferSize(bufferSize > kLeastBufferSize ? bufferSize : kLeastBufferSize),
      m_FirstBufferSize(m_BufferSize) {
  m_Text = new char[m_BufferSize];
}

CSITextParser::~CSITextParser() {
  delete[] m_Text;
  delete[] m_Scratch;
}

// ---------------------------------------------------------------- writing

// Sections are walked with the way down kept on the heap, so the depth of
// the tree never reaches the thread's stack.
void CSITextParser::Write(CSISection *section) {
  CBasicStream *out = m_Stream;
  struct Frame {
    const CSISection *section;
    uint32_t next;
  };
  std::vector<Frame> path(1, Frame{section, 0});
  while (!path.empty()) {
    Frame &top = path.back();
    if (top.next == top.section->GetItemCount()) {
      path.pop_back();
      if (path.empty()) break;
      out->PutChar('\r');  // the end of a subsection
      out->PutChar('\n');
      out->PutChar('}');
      out->PutChar('\r');
      out->PutChar('\n');
      continue;
    }
    if (m_Sink != nullptr && out->GetSize() >= kPieceSize) Spill();
    const CSIBase *item = top.section->GetItem(top.next++);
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
      path.push_back(Frame{static_cast<const CSISection *>(item), 0});
    }
  }
}

void CSITextParser::WriteText(const char *text) {
  if (text == nullptr || text[0] == '\0') return;
  uint32_t length = 0;
  const char *escaped = Escape(text, &length);
  if (m_Sink != nullptr && length >= kEscapeInPlace) {
    WriteInPieces(text);
    return;
  }
  if (escaped == nullptr) {
    WriteEscapedInPlace(text, length);
    return;
  }
  // A text that does not fit must not vanish from the document unnoticed.
  if (!m_Stream->Write(escaped, length))
    throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(), m_Stream->GetSize(),
                       m_Stream->GetPosition(), length);
}

void CSITextParser::WriteEscapedInPlace(const char *text, uint32_t length) {
  uint32_t at = m_Stream->GetPosition();
  uint32_t end = at + length;  // Escape made sure it fits in 32 bits
  if (end > m_Stream->GetCapacity() && !m_Stream->SetCapacity(end))
    throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(), m_Stream->GetSize(),
                       m_Stream->GetPosition(), length);
  if (end > m_Stream->GetSize()) m_Stream->SetSize(end);
  char *out = reinterpret_cast<char *>(m_Stream->GetBuffer()) + at;
  for (const char *p = text; *p != '\0'; p++) {
    if (IsSpecial(*p)) *out++ = '\\';
    *out++ = *p;
  }
  Advance(length);
}

// Sizes are counted in size_t; an escaped text longer than the 32-bit
// stream can hold is refused as a growth failure before anything is copied.
namespace {

// Thrown by Spill when the sink stops the writing; WriteTo catches it.
struct SinkStopped {};

}  // namespace

bool CSITextParser::WriteTo(CSISection *section, CSITextSink *sink) {
  m_Stream->Rewind();
  m_Stream->SetSize(0);
  m_Sink = sink;
  bool done = true;
  try {
    Write(section);
    Spill();
  } catch (const SinkStopped &) {
    done = false;
  } catch (...) {
    m_Sink = nullptr;
    throw;
  }
  m_Sink = nullptr;
  m_Stream->Rewind();
  m_Stream->SetSize(0);
  return done;
}

void CSITextParser::Spill() {
  uint32_t size = m_Stream->GetSize();
  if (size > 0 && !m_Sink->Put(m_Stream->GetBuffer(), size)) throw SinkStopped();
  m_Stream->Rewind();
  m_Stream->SetSize(0);
}

void CSITextParser::WriteInPieces(const char *text) {
  const char *p = text;
  while (*p != '\0') {
    Spill();
    // Each byte of the text takes at most two of the stream.
    if (m_Stream->GetCapacity() < 2 * kPieceSize && !m_Stream->SetCapacity(2 * kPieceSize))
      throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(), m_Stream->GetSize(),
                         m_Stream->GetPosition(), 2 * kPieceSize);
    char *start = reinterpret_cast<char *>(m_Stream->GetBuffer());
    char *out = start;
    for (size_t i = 0; i < kPieceSize && *p != '\0'; i++, p++) {
      if (IsSpecial(*p)) *out++ = '\\';
      *out++ = *p;
    }
    uint32_t length = static_cast<uint32_t>(out - start);
    m_Stream->SetSize(length);
    Advance(length);
  }
}

const char *CSITextParser::Escape(const char *text, uint32_t *length) {
  size_t n = 0, specials = 0;
  for (; text[n] != '\0'; n++)
    if (IsSpecial(text[n])) specials++;
  // Room is kept for the scratch terminator, also where size_t is 32 bits.
  size_t limit = UINT32_MAX - 1 - m_Stream->GetPosition();
  if (n > limit || specials > limit - n)
    throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(), m_Stream->GetSize(),
                       m_Stream->GetPosition(), UINT32_MAX);
  size_t total = n + specials;
  *length = static_cast<uint32_t>(total);
  if (specials == 0) return text;
  // A long text is escaped straight into the stream: its escaped copy would
  // be a second text as large (a description of a million semicolons).
  if (total >= kEscapeInPlace) return nullptr;
  ReserveScratch(total + 1);
  // Filled from the back, so each special is met after its backslash's slot.
  char *out = m_Scratch + total;
  *out = '\0';
  for (size_t source = n; source-- > 0;) {
    *--out = text[source];
    if (IsSpecial(text[source])) *--out = '\\';
  }
  return m_Scratch;
}

// ---------------------------------------------------------------- reading

namespace {

// Below this many children a section is searched by the model's own scan.
const uint32_t kScannedChildren = 8;

// True when a child's name is the length bytes at name, which may lie in
// the stream with no zero after them. The child's name ends at its zero.
bool SameName(const CSIBase *child, const char *name, size_t length) {
  const char *own = child->NameRef().Get();
  return own != nullptr && std::strncmp(own, name, length) == 0 && own[length] == '\0';
}

// The first child of each name in the sections Read fills, so that an entry
// into a section of many children lands where SetRecord or AddSection would
// put it without their scan of every earlier sibling: a text of n names out
// of order would take n * n / 2 comparisons. A section is indexed whole,
// with the children it had, once it has kScannedChildren; from then on each
// child Read adds to it is entered here. The keys are the children's own
// names, which Read never changes, and Read removes no child. An ordered
// map rather than a hash table, so that no choice of names can slow it.
class CFirstChildIndex {
 public:
  // The first child of that name in section, as the model's lookups see it.
  CSIBase *Find(const CSISection *section, const char *name, size_t length) {
    if (!Covers(section)) {
      for (uint32_t i = 0; i < section->GetItemCount(); i++) {
        CSIBase *child = section->GetItem(i);
        if (SameName(child, name, length)) return child;
      }
      return nullptr;
    }
    auto found = m_First.find(Key(section, std::string_view(name, length)));
    return found == m_First.end() ? nullptr : found->second;
  }

  // For a child just appended to section, where Find found none of its name.
  void Add(const CSISection *section, CSIBase *child) {
    if (m_Sections.count(section) != 0) Enter(section, child);
  }

 private:
  using Key = std::pair<const CSISection *, std::string_view>;

  bool Covers(const CSISection *section) {
    if (m_Sections.count(section) != 0) return true;
    if (section->GetItemCount() < kScannedChildren) return false;
    m_Sections.insert(section);
    for (uint32_t i = 0; i < section->GetItemCount(); i++) Enter(section, section->GetItem(i));
    return true;
  }

  // Keeps the first child of each name.
  void Enter(const CSISection *section, CSIBase *child) {
    const char *name = child->NameRef().Get();
    if (name != nullptr) m_First.emplace(Key(section, name), child);
  }

  std::set<const CSISection *> m_Sections;  // those indexed
  std::map<Key, CSIBase *> m_First;
};

// While each child's name is greater than the one before it (shorter
// first, then by bytes), a greater name is new in the section and is
// appended with no lookup at all: written numbered names come so. The first
// name out of order ends this for the section, which then is searched as
// before.
struct CRising {
  bool holds;
  const char *last;  // the last child's name
  size_t lastLength;

  bool Admits(const char *name, size_t length) const {
    if (!holds) return false;
    if (length != lastLength) return length > lastLength;
    // Names are short: a call to memcmp would cost more than the compare.
    const unsigned char *a = reinterpret_cast<const unsigned char *>(name);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(last);
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) break;
    }
    for (; i < length; i++)
      if (a[i] != b[i]) return a[i] > b[i];
    return false;
  }
};

// A section Read left for a subsection, and whether its names rose; the
// last of them is that subsection's. Kept small: there is one per level.
struct CEnclosing {
  CSISection *section;
  bool rising;
};

// Names up to this long stay in the text buffer while the value is read
// after them; a longer one is copied out, so the buffer's limit holds for
// each text alone.
const size_t kNameInBuffer = 65536;

}  // namespace

bool CSITextParser::Read(CSISection *section) {
  // A section that has children may hold any names; a new one none.
  CSISection *current = section;
  CRising order{current->GetItemCount() == 0, nullptr, 0};
  CObjStack<CEnclosing> enclosing;
  CFirstChildIndex index;
  std::string longName;
  try {
    m_At = m_Stream->GetBuffer() + m_Stream->GetPosition();
    m_End = m_Stream->GetBuffer() + m_Stream->GetSize();
    // The text of a section without children is empty, and reads as such.
    if (m_At >= m_End) return true;
    for (;;) {
      int token = NextToken();
      if (token == TokenEnd) break;
      if (token == TokenRecord) {
        ReadText('=', 0);
        const char *name = m_Found;
        size_t nameLength = m_TextLength;
        bool admitted = order.Admits(name, nameLength);
        // A name in the text buffer stays there while the value is read.
        bool gathered = name == m_Text;
        int32_t at = 0;
        if (gathered && nameLength < kNameInBuffer)
          at = static_cast<int32_t>(nameLength) + 1;
        else if (gathered)
          longName.assign(name, nameLength);
        ReadText(';', at);
        if (nameLength == 0) continue;  // refused, as SetRecord would
        // The buffer may have moved while the value was read.
        if (gathered) name = at > 0 ? m_Text : longName.c_str();
        const char *value = m_Found;
        CSIBase *first = admitted ? nullptr : index.Find(current, name, nameLength);
        if (first == nullptr && value == m_Text && m_TextLength >= kTakeText) {
          // A long gathered value is handed to its record rather than
          // copied: a second copy would double what it takes to read.
          CSIRecord *record = current->AppendRecord(name, nameLength, "", 0);
          if (!record->IsNull()) {
            if (admitted)
              order = CRising{true, record->NameRef().Get(), nameLength};
            else
              index.Add(current, record);
            char *fresh = new char[m_FirstBufferSize];
            record->TakeValue(m_Text);
            m_Text = fresh;
            m_BufferSize = m_FirstBufferSize;
          }
        } else if (first == nullptr) {
          CSIRecord *record = current->AppendRecord(name, nameLength, value, m_TextLength);
          if (admitted) {
            if (!record->IsNull()) order = CRising{true, record->NameRef().Get(), nameLength};
          } else if (!record->IsNull()) {
            index.Add(current, record);
          }
        } else if (first->GetType() == CSIBase::TypeRecord) {
          static_cast<CSIRecord *>(first)->SetValue(value, m_TextLength);
        } else {
          // hidden behind a section
          current->AppendRecord(name, nameLength, value, m_TextLength);
        }
        if (!admitted) order.holds = false;
      } else if (token == TokenSectionStart) {
        ReadText(';', 0);
        const char *title = m_Found;
        size_t length = m_TextLength;
        // A refused (empty) name leaves the entries in the current section.
        if (length == 0) continue;
        bool admitted = order.Admits(title, length);
        CSISection *child;
        bool created = true;
        if (admitted) {
          child = current->AppendSection(title, length);
          if (!child->IsNull()) order = CRising{true, child->NameRef().Get(), length};
        } else {
          order.holds = false;
          CSIBase *first = index.Find(current, title, length);
          if (first == nullptr) {
            child = current->AppendSection(title, length);
            if (!child->IsNull()) index.Add(current, child);
          } else if (first->GetType() == CSIBase::TypeSection) {
            child = static_cast<CSISection *>(first);
            created = child->GetItemCount() == 0;
          } else {
            child = current->AppendSection(title, length);  // hidden behind a record
          }
        }
        if (!child->IsNull()) {
          enclosing.Push(CEnclosing{current, order.holds});
          current = child;
          order = CRising{created, nullptr, 0};
        }
      } else if (enclosing.GetCount() > 0) {
        CEnclosing left = enclosing.Pop();
        current = left.section;
        order.holds = left.rising;
        if (order.holds) {
          order.last = current->GetItem(current->GetItemCount() - 1)->NameRef().Get();
          order.lastLength = std::strlen(order.last);
        }
      }
    }
  } catch (EBasicStream &) {
    SyncPosition();
    return false;
  }
  SyncPosition();
  return true;
}

// One Seek moves at most 2 GiB; a 32-bit stream can be longer.
void CSITextParser::Advance(uint32_t count) {
  while (count > 0) {
    int32_t step = count > 0x7fffffffU ? 0x7fffffff : static_cast<int32_t>(count);
    m_Stream->Seek(CBasicStream::SeekCurrent, step);
    count -= static_cast<uint32_t>(step);
  }
}

void CSITextParser::SyncPosition() {
  m_Stream->Rewind();
  Advance(static_cast<uint32_t>(m_At - m_Stream->GetBuffer()));
}

void CSITextParser::RaiseAtEnd() {
  SyncPosition();
  m_Stream->GetChar();
}

int CSITextParser::NextToken() {
  // At the data end, as right after an entry's ';', the text ended inside an
  // entry: GetChar raises, as it does there.
  if (m_At >= m_End) RaiseAtEnd();
  const unsigned char *p = m_At;
  while (p < m_End && *p != '(' && *p != '{' && *p != '}') p++;
  // A token needs the byte after it (the space after ( and {, the CR after }).
  if (m_End - p < 2) {
    m_At = m_End;
    return TokenEnd;
  }
  unsigned char byte = *p;
  m_At = p + 2;
  if (byte == '(') return TokenRecord;
  if (byte == '{') return TokenSectionStart;
  return TokenSectionEnd;
}

namespace {

// The first of stop, a backslash or a zero byte from p on, or end. Most
// names and values are shorter than one block of sixteen.
const unsigned char *FindSpecial(const unsigned char *p, const unsigned char *end,
                                 unsigned char stop) {
#ifdef __SSE2__
  const __m128i stops = _mm_set1_epi8(static_cast<char>(stop));
  const __m128i escapes = _mm_set1_epi8('\\');
  const __m128i zeros = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, stops), _mm_cmpeq_epi8(bytes, escapes));
    int mask = _mm_movemask_epi8(_mm_or_si128(hits, _mm_cmpeq_epi8(bytes, zeros)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && *p != stop && *p != '\\' && *p != 0) p++;
  return p;
}

}  // namespace

namespace {

// The bytes the text from p on gathers up to its terminator (or end): each
// escaped byte counts once. Sizing the buffer by it grows it once per long
// text, to what the text takes, instead of doubling past it with a copy.
uint64_t GatheredLength(const unsigned char *p, const unsigned char *end, unsigned char stop) {
  uint64_t length = 0;
  for (;;) {
    const unsigned char *special = FindSpecial(p, end, stop);
    length += static_cast<uint64_t>(special - p);
    if (special == end || *special == stop) return length;
    if (*special == '\\' && ++special == end) return length;
    length++;  // the escaped byte, or a zero byte
    p = special + 1;
  }
}

}  // namespace

void CSITextParser::ReadText(char terminator, int32_t at) {
  const unsigned char *start = m_At;
  const unsigned char *end = m_End;
  const unsigned char stop = static_cast<unsigned char>(terminator);
  // Most texts hold no escape and no zero byte: they are left where they are.
  const unsigned char *p = FindSpecial(start, end, stop);
  if (p < end && *p == stop) {
    m_Found = reinterpret_cast<const char *>(start);
    m_TextLength = static_cast<size_t>(p - start);
    m_At = p + 1;
    return;
  }
  // Room for at least the zero after at.
  if (at >= m_BufferSize - 1) GrowText(at, at + GatheredLength(start, end, stop) + 1);
  int32_t i = at;
  int32_t zero = -1;  // where the first zero byte went: the C text ends there
  // A run of plain bytes at a time, copied whole, up to the special at p.
  for (const unsigned char *run = start;; run = p, p = FindSpecial(p, end, stop)) {
    while (run < p) {
      int32_t room = m_BufferSize - 1 - i;
      if (room == 0) {
        GrowText(i, i + GatheredLength(run, end, stop) + 1);
        continue;
      }
      int32_t n = p - run < room ? static_cast<int32_t>(p - run) : room;
      std::memcpy(m_Text + i, run, n);
      i += n;
      run += n;
    }
    if (p == end) break;
    if (*p == stop) {
      p++;
      m_Text[i] = '\0';
      m_Found = m_Text + at;
      m_TextLength = static_cast<size_t>((zero >= 0 ? zero : i) - at);
      m_At = p;
      return;
    }
    // A backslash: the byte after it is taken as it is, a terminator or a
    // backslash included. A zero byte is kept as it is.
    if (*p == '\\' && ++p == end) break;
    if (i == m_BufferSize - 1) GrowText(i, i + 1 + GatheredLength(p + 1, end, stop) + 1);
    if (*p == 0 && zero < 0) zero = i;
    m_Text[i++] = static_cast<char>(*p++);
  }
  // The text ends inside the entry.
  m_At = end;
  m_Text[i] = '\0';
  RaiseAtEnd();
}

void CSITextParser::GrowText(int32_t used, uint64_t needed) {
  SyncPosition();  // for the figures of a refusal
  // Long texts are read whole, up to a limit.
  if (needed > static_cast<uint64_t>(kMostBufferSize))
    throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(), m_Stream->GetSize(),
                       m_Stream->GetPosition(), 1);
  // Short texts double the buffer, so that a run of them rarely grows it.
  int32_t size = static_cast<int32_t>(needed);
  int64_t doubled = static_cast<int64_t>(m_BufferSize) * 2;
  if (size < doubled && doubled <= static_cast<int64_t>(kTakeText))
    size = static_cast<int32_t>(doubled);
  char *text = new char[size];
  std::memcpy(text, m_Text, used);
  delete[] m_Text;
  m_Text = text;
  m_BufferSize = size;
}

void CSITextParser::ReserveScratch(size_t size) {
  if (size <= m_ScratchSize) return;
  delete[] m_Scratch;
  m_Scratch = nullptr;
  m_ScratchSize = 0;
  m_Scratch = new char[size];
  m_ScratchSize = size;
}

namespace {

// Compares the pieces with a text, stopping at the first difference.
class CCompareSink : public CSITextSink {
 public:
  CCompareSink(const char *text, size_t size) : m_Text(text), m_Size(size) {}
  bool Put(const unsigned char *data, uint32_t size) override {
    if (size > m_Size - m_At || std::memcmp(m_Text + m_At, data, size) != 0) return false;
    m_At += size;
    return true;
  }
  bool AtEnd() const { return m_At == m_Size; }

 private:
  const char *m_Text;
  size_t m_Size;
  size_t m_At = 0;
};

class CFileSink : public CSITextSink {
 public:
  explicit CFileSink(CWritableFile *file) : m_File(file) {}
  bool Put(const unsigned char *data, uint32_t size) override {
    uint32_t written = 0;
    m_Status = m_File->Write(data, size, &written);
    if (m_Status.IsOk() && written != size) m_Status = CStatus::Failure();
    return m_Status.IsOk();
  }
  const CStatus &Status() const { return m_Status; }

 private:
  CWritableFile *m_File;
  CStatus m_Status;
};

}  // namespace

bool WritesBackAs(CSISection *section, const char *text, size_t size) {
  if (size >= UINT32_MAX) return false;
  // Compared a piece at a time: a second copy of a large text would double
  // what reading it takes.
  CBasicStream piece(CSITextParser::kPieceSize, nullptr);
  if (piece.GetCapacity() == 0) throw std::bad_alloc();
  CSITextParser writer(&piece, kLeastBufferSize);
  CCompareSink sink(text, size);
  try {
    return writer.WriteTo(section, &sink) && sink.AtEnd();
  } catch (const EBasicStream &) {
    // A piece that cannot grow is a want of memory, not a difference.
    throw std::bad_alloc();
  }
}

bool SaveSIText(const char *fileName, CSISection *section, CStatus *status) {
  CStatus ignored;
  if (status == nullptr) status = &ignored;
  CBasicStream piece(CSITextParser::kPieceSize, nullptr);
  CSITextParser writer(&piece, kLeastBufferSize);
  return ReplaceFile(fileName, status, [&](CWritableFile *file) {
    CFileSink sink(file);
    if (!writer.WriteTo(section, &sink)) return sink.Status();
    return CStatus::OK();
  });
}

bool ReadSIText(const char *text, size_t size, CSISection *section) {
  if (size >= UINT32_MAX) throw std::bad_alloc();
  CBasicStream stream(size == 0 ? 1 : static_cast<uint32_t>(size), nullptr);
  if (!stream.Write(text, static_cast<uint32_t>(size))) throw std::bad_alloc();
  stream.Rewind();
  return ReadSIText(&stream, section);
}

bool ReadSIText(CBasicStream *stream, CSISection *section, int32_t bufferSize) {
  CSITextParser reader(stream, bufferSize);
  return reader.Read(section);
}

void WriteSIText(CSISection *section, CBasicStream *stream) {
  CSITextParser writer(stream, kLeastBufferSize);  // writing needs no text buffer
  writer.WriteDocument(section);
}
