#include "si/SISection.h"

#include <vector>

// Both sentinels live in this one file so that their order is fixed: the null
// section is made first and destroyed last.
CSISection SINullSection;
CSIRecord SINullRecord;

CSISection::CSISection() : m_Items(1) {}

CSISection::CSISection(const char *name) : CSIBase(name), m_Items(1) {}

CSISection::CSISection(const CSISection &source) : CSIBase(), m_Items(1) {
  Assign(source);
}

CSISection::~CSISection() { DestroyChildren(); }

// Destroys the children in index order, each subsection's own children
// before it, with the way down kept on the heap: a subsection is emptied
// first, so its destructor finds nothing to walk.
void CSISection::DestroyChildren() {
  struct Frame {
    CSISection *section;
    uint32_t next;
  };
  std::vector<Frame> path(1, Frame{this, 0});
  while (!path.empty()) {
    Frame &top = path.back();
    CSISection *section = top.section;
    if (top.next < section->m_Items.GetCount()) {
      CSIBase *item = section->m_Items.GetAt(top.next++);
      if (item->GetType() == TypeSection &&
          static_cast<CSISection *>(item)->m_Items.GetCount() > 0)
        path.push_back(Frame{static_cast<CSISection *>(item), 0});
      else
        delete item;
      continue;
    }
    section->m_Items.RemoveAll();
    path.pop_back();
    if (section != this) delete section;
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

bool CSISection::Adopt(CSIBase *child) {
  if (m_Items.Add(child) < 0) {
    delete child;
    return false;
  }
  return true;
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
  if (!Adopt(record)) return &SINullRecord;
  m_Null = false;
  return record;
}

CSISection *CSISection::AppendSection(const char *name) {
  if (name == nullptr || name[0] == '\0' || IsSentinel()) return &SINullSection;
  CSISection *section = new CSISection(name);
  if (!Adopt(section)) return &SINullSection;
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
      if (!to->Adopt(section) || from->m_Null) continue;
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
