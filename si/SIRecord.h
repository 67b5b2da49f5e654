// CSIRecord: a named text value in an SI document. The value may be unset,
// empty or any text; a null record refuses new values.
#ifndef VELMORA_SI_SIRECORD_H
#define VELMORA_SI_SIRECORD_H

#include <cstddef>
#include <cstdint>

#include "si/SIBase.h"

// Storage for the many records of one reading, cut from shared blocks
// rather than taken from the heap one by one. Ownership does not change:
// each record is still destroyed on its own, by its section; a block goes
// back to the heap with the last of its records, once the CSIRecordBlocks
// that cut it is gone as well. Records of one block may be destroyed on
// different threads, as records alone may.
class CSIRecordBlocks {
 public:
  CSIRecordBlocks();
  ~CSIRecordBlocks();

 private:
  friend class CSIRecord;
  struct Block;

  // Storage for one record; raises std::bad_alloc.
  void *Take();
  // Drops one of block's counts, freeing it with the last.
  static void Release(Block *block);

  CSIRecordBlocks(const CSIRecordBlocks &);
  CSIRecordBlocks &operator=(const CSIRecordBlocks &);

  Block *m_Block;    // the block being cut, or null
  uint32_t m_Next;   // its first slot not yet cut
  uint32_t m_Slots;  // its slots; each new block has more, up to a bound
};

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

  // A record made with new lives alone on the heap or in a slot of blocks;
  // delete gives its storage back to whichever it came from.
  static void *operator new(size_t size);
  static void *operator new(size_t size, CSIRecordBlocks *blocks);
  static void operator delete(void *record);
  static void operator delete(void *record, CSIRecordBlocks *blocks);

  // The value itself, for code that reads it without copying.
  const ULCharHolder &ValueRef() const { return m_Value; }

 private:
  ULCharHolder m_Value;
};

// Returned by every failed record lookup; never changed.
extern CSIRecord SINullRecord;

#endif
