// CSIRecord: a named text value in an SI document. The value may be unset,
// empty or any text; a null record refuses new values.
#ifndef VELMORA_SI_SIRECORD_H
#define VELMORA_SI_SIRECORD_H

#include <cstddef>
#include <cstdint>

#include "si/SIBase.h"

class CSIRecord : public CSIBase {
 public:
  CSIRecord();  // a null record
  // The value is copied whatever becomes of the name.
  CSIRecord(const char *name, const char *value);
  // The same for texts of known length, without their zero bytes.
  CSIRecord(const char *name, size_t nameLength, const char *value, size_t valueLength);
  CSIRecord(const CSIRecord &source);
  ~CSIRecord() override;

  CSIRecord &operator=(const CSIRecord &source);

  ULCharHolder GetValue() const { return m_Value; }
  // False, and nothing changes, on a null record; a null text unsets.
  bool SetValue(const char *value);
  bool SetValue(const char *value, size_t length);
  // Takes block, a zero-terminated text allocated with new[], as the value;
  // on a null record frees it and returns false.
  bool TakeValue(char *block);
  // A null source makes this record null, name and value unset.
  void Assign(const CSIRecord &source);

  uint8_t GetType() const override { return TypeRecord; }

  // The value itself, for code that reads it without copying.
  const ULCharHolder &ValueRef() const { return m_Value; }

 private:
  ULCharHolder m_Value;
};

// Returned by every failed record lookup; never changed.
extern CSIRecord SINullRecord;

#endif
