// CSIBase: a node of an SI document, either a section (kind 0) or a record
// (kind 1). A node has a name, unset or non-empty, and a null flag that marks
// a node that is no real node: empty and unnamed, a sentinel, or refused.
#ifndef VELMORA_SI_SIBASE_H
#define VELMORA_SI_SIBASE_H

#include <cstddef>
#include <cstdint>

#include "base/ULCharHolder.h"

class CSIBase {
 public:
  enum { TypeSection = 0, TypeRecord = 1 };

  CSIBase();
  // The name is kept only when non-null and non-empty; otherwise the node
  // is null and unnamed.
  explicit CSIBase(const char *name);
  // The same for a name of known length, without its zero byte.
  CSIBase(const char *name, size_t length);
  virtual ~CSIBase();

  bool IsNull() const { return m_Null; }
  ULCharHolder GetName() const { return m_Name; }
  virtual uint8_t GetType() const = 0;

  // The name itself, for code that reads it without copying.
  const ULCharHolder &NameRef() const { return m_Name; }

 protected:
  ULCharHolder m_Name;
  bool m_Null;

 private:
  CSIBase(const CSIBase &);
  CSIBase &operator=(const CSIBase &);
};

#endif
