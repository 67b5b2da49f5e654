#include "si/SIRecord.h"

#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELMORA_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define VELMORA_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define VELMORA_POISON(at, size) ((void)(at), (void)(size))
#define VELMORA_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

// Every record's storage starts with a word naming its block, null for a
// record alone; the record follows it. A block counts the records cut from
// it and not yet destroyed, and one more while it is being cut.
struct CSIRecordBlocks::Block {
  std::atomic<size_t> live;
};

static_assert(alignof(CSIRecord) <= sizeof(void *), "a record follows a word");

namespace {

const size_t kSlot =
    sizeof(void *) + (sizeof(CSIRecord) + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *);
const size_t kBlockHead = (sizeof(size_t) + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *);
// Blocks start small, for a text of a few records, and grow to a bound that
// keeps them clear of the heap's separate mappings.
const uint32_t kFirstSlots = 16;
const uint32_t kMostSlots = 1024;

}  // namespace

void CSIRecordBlocks::Release(Block *block) {
  if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(block);
}

CSIRecordBlocks::CSIRecordBlocks() : m_Block(nullptr), m_Next(0), m_Slots(kFirstSlots / 2) {}

CSIRecordBlocks::~CSIRecordBlocks() {
  if (m_Block != nullptr) Release(m_Block);
}

void *CSIRecordBlocks::Take() {
  if (m_Block == nullptr || m_Next == m_Slots) {
    uint32_t slots = m_Slots < kMostSlots ? m_Slots * 2 : kMostSlots;
    Block *block = static_cast<Block *>(::operator new(kBlockHead + slots * kSlot));
    new (&block->live) std::atomic<size_t>(1);
    VELMORA_POISON(reinterpret_cast<char *>(block) + kBlockHead, slots * kSlot);
    if (m_Block != nullptr) Release(m_Block);
    m_Block = block;
    m_Slots = slots;
    m_Next = 0;
  }
  char *slot = reinterpret_cast<char *>(m_Block) + kBlockHead + m_Next++ * kSlot;
  VELMORA_UNPOISON(slot, kSlot);
  m_Block->live.fetch_add(1, std::memory_order_relaxed);
  *reinterpret_cast<Block **>(slot) = m_Block;
  return slot + sizeof(void *);
}

void *CSIRecord::operator new(size_t size) {
  char *storage = static_cast<char *>(::operator new(sizeof(void *) + size));
  *reinterpret_cast<CSIRecordBlocks::Block **>(storage) = nullptr;
  return storage + sizeof(void *);
}

void *CSIRecord::operator new(size_t size, CSIRecordBlocks *blocks) {
  // A class derived from this one is larger than a slot.
  if (blocks == nullptr || size != sizeof(CSIRecord)) return operator new(size);
  return blocks->Take();
}

void CSIRecord::operator delete(void *record) {
  if (record == nullptr) return;
  char *storage = static_cast<char *>(record) - sizeof(void *);
  CSIRecordBlocks::Block *block = *reinterpret_cast<CSIRecordBlocks::Block **>(storage);
  if (block == nullptr) {
    ::operator delete(storage);
    return;
  }
  VELMORA_POISON(storage, kSlot);
  CSIRecordBlocks::Release(block);
}

void CSIRecord::operator delete(void *record, CSIRecordBlocks *) { operator delete(record); }

CSIRecord::CSIRecord() {}

CSIRecord::CSIRecord(const char *name, const char *value) : CSIBase(name), m_Value(value) {}

CSIRecord::CSIRecord(const char *name, size_t nameLength, const char *value, size_t valueLength)
    : CSIBase(name, nameLength), m_Value(value, valueLength) {}

CSIRecord::CSIRecord(const CSIRecord &source) : CSIBase() { Assign(source); }

CSIRecord::~CSIRecord() {}

CSIRecord &CSIRecord::operator=(const CSIRecord &source) {
  Assign(source);
  return *this;
}

bool CSIRecord::SetValue(const char *value) {
  if (m_Null) return false;
  m_Value = value;
  return true;
}

bool CSIRecord::SetValue(const char *value, size_t length) {
  if (m_Null) return false;
  m_Value.Assign(value, length);
  return true;
}

bool CSIRecord::TakeValue(char *block) {
  if (m_Null) {
    delete[] block;
    return false;
  }
  m_Value.Take(block);
  return true;
}

void CSIRecord::Assign(const CSIRecord &source) {
  if (this == &source || this == &SINullRecord) return;
  if (source.m_Null) {
    m_Value = static_cast<const char *>(nullptr);
    m_Name = static_cast<const char *>(nullptr);
    m_Null = true;
    return;
  }
  m_Value = source.m_Value;
  m_Name = source.m_Name;
  m_Null = false;
}
