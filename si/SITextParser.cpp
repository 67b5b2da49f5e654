#include "si/SITextParser.h"

#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/BasicStream.h"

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
  // A text that does not fit must not vanish from the document unnoticed.
  if (!m_Stream->Write(escaped, length))
    throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(),
                       m_Stream->GetSize(), m_Stream->GetPosition(), length);
}

// Sizes are counted in size_t; an escaped text longer than the 32-bit
// stream can hold is refused as a growth failure before anything is copied.
const char *CSITextParser::Escape(const char *text, uint32_t *length) {
  size_t n = 0, specials = 0;
  for (; text[n] != '\0'; n++)
    if (IsSpecial(text[n])) specials++;
  // Room is kept for the scratch terminator, also where size_t is 32 bits.
  size_t limit = UINT32_MAX - 1 - m_Stream->GetPosition();
  if (n > limit || specials > limit - n)
    throw EBasicStream(EBasicStream::CannotGrow, m_Stream->GetCapacity(),
                       m_Stream->GetSize(), m_Stream->GetPosition(), UINT32_MAX);
  size_t total = n + specials;
  *length = static_cast<uint32_t>(total);
  if (specials == 0) return text;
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

// The first child of each name in the sections Read fills, keyed by section
// and name, so that an entry into a section with many children lands where
// SetRecord or AddSection would put it without their scan of all earlier
// siblings. A section is indexed whole, with the children it had, once it
// reaches kScannedChildren; from then on every child Read adds to it is
// entered here. Names are the children's own, and Read never renames or
// removes a child.
class CFirstChildIndex {
 public:
  CFirstChildIndex() : m_Used(0), m_Seed(Seed()), m_Last(nullptr) {}

  // name null: the mark of an indexed section.
  uint64_t Hash(const CSISection *section, const char *name) const {
    uint64_t h = m_Seed ^ reinterpret_cast<uintptr_t>(section);
    if (name != nullptr) {
      for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        h = (h ^ *p) * 0x100000001b3ULL;
      h ^= 0x9e3779b97f4a7c15ULL;  // keeps "" apart from the mark
    }
    h ^= h >> 33;  // spreads the last bytes into the low bits
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
  }

  bool IsIndexed(const CSISection *section) {
    // Entries mostly come in runs into one section: its answer is kept.
    if (section == m_Last) return true;
    if (m_Slots.empty() || Lookup(section, nullptr, Hash(section, nullptr)) == nullptr)
      return false;
    m_Last = section;
    return true;
  }

  // The first child of that name in an indexed section, or null.
  CSIBase *Find(const CSISection *section, const char *name, uint64_t hash) const {
    const Entry *e = Lookup(section, name, hash);
    return e != nullptr ? e->child : nullptr;
  }

  // For a name not yet in section's entries.
  void Add(const CSISection *section, CSIBase *child, uint64_t hash) {
    if ((m_Used + 1) * 2 > m_Slots.size()) Grow();
    Place(Entry{section, child, hash});
    m_Used++;
  }

  // Marks section as indexed and enters the first child of each name.
  void AddSection(const CSISection *section) {
    Add(section, nullptr, Hash(section, nullptr));
    for (uint32_t i = 0; i < section->GetItemCount(); i++) {
      CSIBase *child = section->GetItem(i);
      const char *name = child->NameRef().Get();
      if (name == nullptr) continue;
      uint64_t hash = Hash(section, name);
      if (Find(section, name, hash) == nullptr) Add(section, child, hash);
    }
  }

 private:
  struct Entry {
    const CSISection *section;  // null: a free slot
    CSIBase *child;             // null: the section's mark
    uint64_t hash;              // kept so that growing never touches names
  };

  static uint64_t Seed() {
    // Fixed per process, unknown to whoever wrote the text: names chosen to
    // collide cannot be made in advance.
    static const uint64_t seed = [] {
      std::random_device device;
      return (static_cast<uint64_t>(device()) << 32) ^ device() ^ 0xcbf29ce484222325ULL;
    }();
    return seed;
  }

  const Entry *Lookup(const CSISection *section, const char *name, uint64_t hash) const {
    if (m_Slots.empty()) return nullptr;
    size_t mask = m_Slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Entry &e = m_Slots[i];
      if (e.section == nullptr) return nullptr;
      if (e.hash == hash && e.section == section &&
          (name == nullptr ? e.child == nullptr
                           : e.child != nullptr && std::strcmp(e.child->NameRef().Get(), name) == 0))
        return &e;
    }
  }

  void Place(const Entry &entry) {
    size_t mask = m_Slots.size() - 1;
    size_t i = entry.hash & mask;
    while (m_Slots[i].section != nullptr) i = (i + 1) & mask;
    m_Slots[i] = entry;
  }

  void Grow() {
    std::vector<Entry> old(m_Slots.size() < 64 ? 64 : m_Slots.size() * 2, Entry{});
    old.swap(m_Slots);
    for (const Entry &e : old)
      if (e.section != nullptr) Place(e);
  }

  std::vector<Entry> m_Slots;  // a power of two, at most half in use
  size_t m_Used;
  uint64_t m_Seed;
  const CSISection *m_Last;  // the section IsIndexed last found indexed
};

// The first child of that name in section, as the model's lookups see it.
// *indexed tells whether a child appended to section goes into the index,
// under *hash.
CSIBase *FirstChild(CFirstChildIndex *index, CSISection *section, const char *name,
                    bool *indexed, uint64_t *hash) {
  *indexed = index->IsIndexed(section);
  if (!*indexed && section->GetItemCount() < kScannedChildren) {
    for (uint32_t i = 0; i < section->GetItemCount(); i++) {
      CSIBase *child = section->GetItem(i);
      if (child->NameRef().Equals(name)) return child;
    }
    return nullptr;
  }
  if (!*indexed) index->AddSection(section);
  *indexed = true;
  *hash = index->Hash(section, name);
  return index->Find(section, name, *hash);
}

}  // namespace

bool CSITextParser::Read(CSISection *section) {
  CSISection *current = section;
  CObjStack<CSISection *> enclosing;
  CFirstChildIndex index;
  std::string name;
  try {
    // The text of a section without children is empty, and reads as such.
    if (m_Stream->AtEnd()) return true;
    for (;;) {
      int token = NextToken();
      if (token == TokenEnd) break;
      if (token == TokenRecord) {
        ReadText('=');
        // The name leaves the scratch buffer before the value needs it; the
        // one string serves every record, so it allocates rarely.
        name.assign(Unescape(m_Text));
        ReadText(';');
        const char *value = Unescape(m_Text);
        if (name.empty()) continue;  // refused, as SetRecord would
        bool indexed;
        uint64_t hash;
        CSIBase *first = FirstChild(&index, current, name.c_str(), &indexed, &hash);
        if (first == nullptr) {
          CSIRecord *record = current->AppendRecord(name.c_str(), value);
          if (indexed && !record->IsNull()) index.Add(current, record, hash);
        } else if (first->GetType() == CSIBase::TypeRecord) {
          static_cast<CSIRecord *>(first)->SetValue(value);
        } else {
          current->AppendRecord(name.c_str(), value);  // hidden behind a section
        }
      } else if (token == TokenSectionStart) {
        ReadText(';');
        const char *title = Unescape(m_Text);
        // A refused (empty) name leaves the entries in the current section.
        if (title[0] == '\0') continue;
        bool indexed;
        uint64_t hash;
        CSIBase *first = FirstChild(&index, current, title, &indexed, &hash);
        CSISection *child;
        if (first == nullptr) {
          child = current->AppendSection(title);
          if (indexed && !child->IsNull()) index.Add(current, child, hash);
        } else if (first->GetType() == CSIBase::TypeSection) {
          child = static_cast<CSISection *>(first);
        } else {
          child = current->AppendSection(title);  // hidden behind a record
        }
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
      // No text is longer than what is left of the stream (this byte, the
      // rest and the zero), so the buffer never takes more than that.
      int32_t size = m_BufferSize * 2;
      uint32_t left = m_Stream->GetSize() - m_Stream->GetPosition();
      if (static_cast<uint64_t>(i) + left + 2 < static_cast<uint64_t>(size))
        size = i + static_cast<int32_t>(left) + 2;
      char *text = new char[size];
      std::memcpy(text, m_Text, i);
      delete[] m_Text;
      m_Text = text;
      m_BufferSize = size;
    }
    m_Text[i++] = static_cast<char>(byte);
    // An escaped backslash escapes nothing after it: "\\;" ends the text.
    previous = byte == '\\' && previous == '\\' ? 0 : byte;
  }
  m_Text[i] = '\0';
}

const char *CSITextParser::Unescape(const char *text) {
  ReserveScratch(std::strlen(text) + 1);
  char *out = m_Scratch;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p == '\\' && *++p == '\0') break;
    *out++ = *p;
  }
  *out = '\0';
  return m_Scratch;
}

void CSITextParser::ReserveScratch(size_t size) {
  if (size <= m_ScratchSize) return;
  delete[] m_Scratch;
  m_Scratch = nullptr;
  m_ScratchSize = 0;
  m_Scratch = new char[size];
  m_ScratchSize = size;
}

bool WritesBackAs(CSISection *section, const char *text, size_t size) {
  if (size >= UINT32_MAX) return false;
  // One byte more than the text: the stream needs to grow only for a tree
  // that writes longer, which is a mismatch, not a want of memory.
  CBasicStream again(static_cast<uint32_t>(size) + 1, nullptr);
  if (again.GetCapacity() <= size) throw std::bad_alloc();
  CSITextParser writer(&again, 4096);
  try {
    writer.Write(section);
  } catch (const EBasicStream &) {
    return false;
  }
  return again.GetSize() == size && std::memcmp(again.GetBuffer(), text, size) == 0;
}
