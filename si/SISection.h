// CSISection: a named node holding an ordered list of child sections and
// records, which it owns. Lookups never fail with an error: a miss returns
// SINullSection or SINullRecord, so callers test IsNull on what came back.
//
// No operation recurses into the tree, so a tree of any depth fits the
// thread's stack: copying works through a stack on the heap, and destroying
// and clearing allocate nothing at all, as they also run while an exception
// for want of memory unwinds. A child array that cannot grow raises
// std::bad_alloc; a child is never dropped unnoticed.
#ifndef VELMORA_SI_SISECTION_H
#define VELMORA_SI_SISECTION_H

#include "si/ObjArray.h"
#include "si/SIBase.h"
#include "si/SIRecord.h"

class CSISection : public CSIBase {
 public:
  CSISection();  // a null section
  explicit CSISection(const char *name);
  CSISection(const char *name, size_t length);  // a name of known length
  CSISection(const CSISection &source);         // deep copy
  ~CSISection() override;

  CSISection &operator=(const CSISection &source);

  // Does nothing for a null or empty text.
  void SetName(const char *name);

  uint32_t GetItemCount() const { return m_Items.GetCount(); }
  // The child at index, or SINullSection when out of range or null.
  CSIBase *GetItem(uint32_t index) const;

  // The first child of that name decides: if it is of the other kind, the
  // lookup misses even when a later child would match.
  CSIRecord *GetRecord(const char *name) const;
  CSISection *GetSection(const char *name) const;

  // Updates the first record of that name in place, or appends a new one.
  // Returns SINullRecord for a null or empty name.
  CSIRecord *SetRecord(const char *name, const char *value);
  // Returns the existing subsection of that name or appends a new one;
  // SINullSection for a null or empty name.
  CSISection *AddSection(const char *name);
  // Destroys the child when it is one; false otherwise.
  bool RemoveSection(CSISection *section);

  // Append a new child without looking for one of that name, for builders
  // that already know what SetRecord or AddSection would find (the text
  // reader keeps an index of first children). Null for a refused name.
  CSIRecord *AppendRecord(const char *name, const char *value);
  CSISection *AppendSection(const char *name);
  // The same for texts of known length, without their zero bytes.
  CSIRecord *AppendRecord(const char *name, size_t nameLength, const char *value,
                          size_t valueLength);
  CSISection *AppendSection(const char *name, size_t length);

  // Destroys every child, unsets the name, sets the null flag.
  void Clear();
  // Deep copy; from a null source the target ends null and empty. The
  // source may be a descendant or an ancestor of the target: it is copied
  // before the target's children go.
  void Assign(const CSISection &source);

  uint8_t GetType() const override { return TypeSection; }

 private:
  bool IsSentinel() const;
  // Appends an owned child; destroys it and raises std::bad_alloc when the
  // child array cannot grow, so that no child is ever dropped unnoticed.
  void Adopt(CSIBase *child);
  void DestroyChildren();

  CObjArray<CSIBase *> m_Items;
};

// Returned by every failed section lookup; never changed.
extern CSISection SINullSection;

#endif
