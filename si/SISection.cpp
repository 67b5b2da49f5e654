#include "si/SISection.h"

#include <new>
#include <vector>

// Both sentinels live in this one file so that their order is fixed: the null
// section is made first and destroyed last.
CSISection SINullSection;
CSIRecord SINullRecord;

CSISection::CSISection() : m_Items(1) {}

CSISection::CSISection(const char *name) : CSIBase(name), m_Items(1) {}

CSISection::CSISection(const char *name, size_t length) : CSIBase(name, length), m_Items(1) {}

CSISection::CSISection(const CSISection &source) : CSIBase(), m_Items(1) { Assign(source); }

CSISection::~CSISection() { DestroyChildren(); }

// Destroys the children, each subsection's own children before it, last
// child first. It runs in destructors, also while an exception for want of
// memory unwinds, so it allocates nothing: the way down is kept in the tree
// itself, each descended section's last slot pointing back to its parent
// until that section is left.
void CSISection::DestroyChildren() {
  CSISection *current = this;
  CSISection *parent = nullptr;  // current's parent, while below this
  for (;;) {
    uint32_t count = current->m_Items.GetCount();
    if (count > 0) {
      CSIBase *item = current->m_Items.GetAt(count - 1);
      if (item->GetType() == TypeSection &&
          static_cast<CSISection *>(item)->m_Items.GetCount() > 0) {
        current->m_Items.GetAt(count - 1) = parent;
        parent = current;
        current = static_cast<CSISection *>(item);
      } else {
        current->m_Items.RemoveAt(count - 1);
        delete item;
      }
      continue;
    }
    current->m_Items.RemoveAll();
    if (current == this) return;
    CSISection *emptied = current;
    current = parent;
    uint32_t last = current->m_Items.GetCount() - 1;
    parent = static_cast<CSISection *>(current->m_Items.GetAt(last));
    current->m_Items.RemoveAt(last);
    delete emptied;
  }
}

CSISection &CSISection::operator=(const CSISection &source) {
  Assign(source);
  return *this;
}

bool CSISection::IsSentinel() const { return this == &SINullSection; }

void CSISection::SetName(const char *name) {
  if (name == nullptr || name[0] == '\0' || IsSentinel()) return;
  m_Name = name;
  m_Null = false;
}

CSIBase *CSISection::GetItem(uint32_t index) const {
  if (m_Null || index >= m_Items.GetCount()) return &SINullSection;
  return m_Items.GetAt(index);
}

namespace {

// The first child whose name is set and equal to name, or null.
CSIBase *FindFirst(const CObjArray<CSIBase *> &items, const char *name) {
  for (uint32_t i = 0; i < items.GetCount(); i++) {
    CSIBase *item = items.GetAt(i);
    if (item->NameRef().Equals(name)) return item;
  }
  return nullptr;
}

}  // namespace

CSIRecord *CSISection::GetRecord(const char *name) const {
  if (m_Null || name == nullptr) return &SINullRecord;
  CSIBase *item = FindFirst(m_Items, name);
  if (item == nullptr || item->GetType() != TypeRecord) return &SINullRecord;
  return static_cast<CSIRecord *>(item);
}

CSISection *CSISection::GetSection(const char *name) const {
  if (m_Null || name == nullptr) return &SINullSection;
  CSIBase *item = FindFirst(m_Items, name);
  if (item == nullptr || item->GetType() != TypeSection) return &SINullSection;
  return static_cast<CSISection *>(item);
}

void CSISection::Adopt(CSIBase *child) {
  if (m_Items.Add(child) < 0) {
    delete child;
    throw std::bad_alloc();
  }
}

CSIRecord *CSISection::SetRecord(const char *name, const char *value) {
  if (IsSentinel()) return &SINullRecord;
  CSIRecord *record = GetRecord(name);
  if (!record->IsNull()) {
    record->SetValue(value);
    return record;
  }
  return AppendRecord(name, value);
}

CSISection *CSISection::AddSection(const char *name) {
  if (name == nullptr || name[0] == '\0' || IsSentinel()) return &SINullSection;
  CSISection *section = GetSection(name);
  if (!section->IsNull()) return section;
  return AppendSection(name);
}

bool CSISection::RemoveSection(CSISection *section) {
  int32_t index = m_Items.Find(section);
  if (index < 0) return false;
  m_Items.RemoveAt(static_cast<uint32_t>(index));
  delete section;
  return true;
}

CSIRecord *CSISection::AppendRecord(const char *name, const char *value) {
  if (IsSentinel()) return &SINullRecord;
  CSIRecord *record = new CSIRecord(name, value);
  if (record->IsNull()) {
    delete record;
    return &SINullRecord;
  }
  Adopt(record);
  m_Null = false;
  return record;
}

CSISection *CSISection::AppendSection(const char *name) {
  if (name == nullptr || name[0] == '\0' || IsSentinel()) return &SINullSection;
  CSISection *section = new CSISection(name);
  Adopt(section);
  m_Null = false;
  return section;
}

CSIRecord *CSISection::AppendRecord(const char *name, size_t nameLength, const char *value,
                                    size_t valueLength) {
  if (name == nullptr || nameLength == 0 || IsSentinel()) return &SINullRecord;
  CSIRecord *record = new CSIRecord(name, nameLength, value, valueLength);
  Adopt(record);
  m_Null = false;
  return record;
}

CSISection *CSISection::AppendSection(const char *name, size_t length) {
  if (name == nullptr || length == 0 || IsSentinel()) return &SINullSection;
  CSISection *section = new CSISection(name, length);
  Adopt(section);
  m_Null = false;
  return section;
}

void CSISection::Clear() {
  DestroyChildren();
  m_Name = static_cast<const char *>(nullptr);
  m_Null = true;
}

void CSISection::Assign(const CSISection &source) {
  if (this == &source || IsSentinel()) return;
  if (source.m_Null) {
    Clear();
    return;
  }
  // The copy is made whole before the old children go, since the source may
  // be one of them. Each frame pairs a source section with its copy.
  CSISection copy;
  struct Frame {
    const CSISection *from;
    CSISection *to;
    uint32_t next;
  };
  std::vector<Frame> path(1, Frame{&source, &copy, 0});
  while (!path.empty()) {
    Frame &top = path.back();
    if (top.next == top.from->m_Items.GetCount()) {
      path.pop_back();
      continue;
    }
    const CSIBase *item = top.from->m_Items.GetAt(top.next++);
    CSISection *to = top.to;
    if (item->GetType() == TypeRecord) {
      to->Adopt(new CSIRecord(*static_cast<const CSIRecord *>(item)));
    } else if (item->GetType() == TypeSection) {
      const CSISection *from = static_cast<const CSISection *>(item);
      CSISection *section = new CSISection();
      to->Adopt(section);
      if (from->m_Null) continue;
      section->m_Name = from->m_Name;
      section->m_Null = false;
      path.push_back(Frame{from, section, 0});
    }
  }
  copy.m_Name = source.m_Name;
  Clear();
  m_Items.Swap(copy.m_Items);
  m_Name = copy.m_Name;
  m_Null = false;
}
