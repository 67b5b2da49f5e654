#include "si/SISection.h"

// Both sentinels live in this one file so that their order is fixed: the null
// section is made first and destroyed last.
CSISection SINullSection;
CSIRecord SINullRecord;

CSISection::CSISection() : m_Items(1) {}

CSISection::CSISection(const char *name) : CSIBase(name), m_Items(1) {}

CSISection::CSISection(const CSISection &source) : CSIBase(), m_Items(1) {
  Assign(source);
}

CSISection::~CSISection() {
  for (uint32_t i = 0; i < m_Items.GetCount(); i++) delete m_Items.GetAt(i);
  m_Items.RemoveAll();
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
  record = new CSIRecord(name, value);
  if (record->IsNull()) {
    delete record;
    return &SINullRecord;
  }
  if (!Adopt(record)) return &SINullRecord;
  m_Null = false;
  return record;
}

CSISection *CSISection::AddSection(const char *name) {
  if (name == nullptr || name[0] == '\0' || IsSentinel()) return &SINullSection;
  CSISection *section = GetSection(name);
  if (!section->IsNull()) return section;
  section = new CSISection(name);
  if (!Adopt(section)) return &SINullSection;
  m_Null = false;
  return section;
}

bool CSISection::RemoveSection(CSISection *section) {
  int32_t index = m_Items.Find(section);
  if (index < 0) return false;
  m_Items.RemoveAt(static_cast<uint32_t>(index));
  delete section;
  return true;
}

void CSISection::Clear() {
  for (uint32_t i = 0; i < m_Items.GetCount(); i++) delete m_Items.GetAt(i);
  m_Items.RemoveAll();
  m_Name = static_cast<const char *>(nullptr);
  m_Null = true;
}

void CSISection::Assign(const CSISection &source) {
  if (this == &source || IsSentinel()) return;
  Clear();
  if (source.m_Null) return;
  for (uint32_t i = 0; i < source.m_Items.GetCount(); i++) {
    const CSIBase *item = source.m_Items.GetAt(i);
    if (item->GetType() == TypeRecord)
      Adopt(new CSIRecord(*static_cast<const CSIRecord *>(item)));
    else if (item->GetType() == TypeSection)
      Adopt(new CSISection(*static_cast<const CSISection *>(item)));
  }
  m_Name = source.m_Name;
  m_Null = false;
}
