#include "base/BasicStream.h"

#include <cstdlib>
#include <cstring>

namespace {

const CStreamHeap kDefaultHeap = {std::malloc, std::realloc, std::free};
const CStreamHeap *g_Heap = &kDefaultHeap;

}  // namespace

const CStreamHeap *SetStreamHeap(const CStreamHeap *heap) {
  const CStreamHeap *previous = g_Heap;
  g_Heap = heap != nullptr ? heap : &kDefaultHeap;
  return previous;
}

const CStreamHeap *GetStreamHeap() { return g_Heap; }

CBasicStream::CBasicStream(uint32_t capacity, void *block)
    : GrowthStep(512),
      ThrowOnError(false),
      m_Buffer(nullptr),
      m_Position(nullptr),
      m_DataEnd(nullptr),
      m_CapacityEnd(nullptr),
      m_BlockEnd(nullptr) {
  Init(capacity, block);
}

CBasicStream::CBasicStream(ELent, void *data, uint32_t size)
    : GrowthStep(512),
      ThrowOnError(false),
      m_Buffer(static_cast<unsigned char *>(data)),
      m_Position(m_Buffer),
      m_DataEnd(m_Buffer + size),
      m_CapacityEnd(m_DataEnd),
      m_BlockEnd(m_DataEnd),
      m_Lent(true) {}

CBasicStream::~CBasicStream() {
  if (m_Buffer != nullptr && !m_Lent) g_Heap->Free(m_Buffer);
  m_Buffer = m_Position = m_DataEnd = m_CapacityEnd = m_BlockEnd = nullptr;
}

void CBasicStream::Init(uint32_t capacity, void *block) {
  if (block == nullptr) {
    m_Buffer = static_cast<unsigned char *>(g_Heap->Alloc(capacity));
    if (m_Buffer == nullptr) {
      // No block: every pointer is null, so nothing can be written through
      // it; the first write that grows allocates one.
      m_Position = m_DataEnd = m_CapacityEnd = m_BlockEnd = nullptr;
      return;
    }
    m_DataEnd = m_Buffer;
  } else {
    m_Buffer = static_cast<unsigned char *>(block);
    m_DataEnd = m_Buffer + capacity;
  }
  m_Position = m_Buffer;
  m_CapacityEnd = m_BlockEnd = m_Buffer + capacity;
}

uint32_t CBasicStream::Read(void *destination, uint32_t length) {
  if (m_Position >= m_DataEnd) return 0;
  uint32_t left = static_cast<uint32_t>(m_DataEnd - m_Position);
  if (length > left) {
    if (ThrowOnError) Raise(EBasicStream::ShortRead, length);
    length = left;
  }
  std::memcpy(destination, m_Position, length);
  m_Position += length;
  return length;
}

bool CBasicStream::Write(const void *source, uint32_t length) {
  if (length == 0) return true;
  const unsigned char *from = static_cast<const unsigned char *>(source);
  if (length > static_cast<uint32_t>(m_CapacityEnd - m_Position)) {
    // A source inside the block moves with it.
    uintptr_t at = reinterpret_cast<uintptr_t>(from);
    uintptr_t start = reinterpret_cast<uintptr_t>(m_Buffer);
    bool inside =
        m_Buffer != nullptr && at >= start && at < reinterpret_cast<uintptr_t>(m_BlockEnd);
    uint32_t step = GrowthStep > length ? GrowthStep : length;
    uint32_t capacity = GetCapacity();
    bool grown = capacity + step > capacity && SetCapacity(capacity + step);
    if (!grown) {
      if (ThrowOnError) Raise(EBasicStream::CannotGrow, length);
      return false;
    }
    if (inside) from = m_Buffer + (at - start);
  }
  std::memmove(m_Position, from, length);
  m_Position += length;
  if (m_Position > m_DataEnd) m_DataEnd = m_Position;
  return true;
}

void CBasicStream::GrowForPutChar() {
  uint32_t step = GrowthStep > 1 ? GrowthStep : 1;
  uint32_t capacity = GetCapacity();
  if (capacity + step <= capacity || !SetCapacity(capacity + step))
    Raise(EBasicStream::CannotGrow, 1);
}

bool CBasicStream::Seek(uint8_t origin, int32_t offset) {
  // Offsets are checked against the data range before any pointer is formed.
  int64_t size = GetSize();
  int64_t target;
  switch (origin) {
    case SeekBegin: target = offset; break;
    case SeekEnd: target = size - offset; break;
    case SeekCurrent: target = static_cast<int64_t>(GetPosition()) + offset; break;
    default: return false;
  }
  if (target < 0 || target > size) return false;
  m_Position = m_Buffer + target;
  return true;
}

bool CBasicStream::SetCapacity(uint32_t capacity) {
  if (capacity == 0 || m_Lent) return false;
  uint32_t size = GetSize();
  uint32_t position = GetPosition();
  uint32_t block = static_cast<uint32_t>(m_BlockEnd - m_Buffer);
  if (capacity > block || capacity < block / 4) {
    // Growth doubles the block when the heap allows, else takes what is asked.
    uint32_t wanted = capacity;
    if (capacity > block) {
      uint32_t doubled = block <= UINT32_MAX / 2 ? block * 2 : UINT32_MAX;
      if (doubled > capacity) wanted = doubled;
    }
    unsigned char *grown = static_cast<unsigned char *>(g_Heap->Realloc(m_Buffer, wanted));
    if (grown == nullptr && wanted != capacity) {
      wanted = capacity;
      grown = static_cast<unsigned char *>(g_Heap->Realloc(m_Buffer, wanted));
    }
    if (grown == nullptr) return false;
    m_Buffer = grown;
    m_BlockEnd = grown + wanted;
  }
  m_CapacityEnd = m_Buffer + capacity;
  if (size > capacity) size = capacity;
  if (position > size) position = size;
  m_DataEnd = m_Buffer + size;
  m_Position = m_Buffer + position;
  return true;
}

bool CBasicStream::SetSize(uint32_t size) {
  if (size > GetCapacity()) return false;
  m_DataEnd = m_Buffer + size;
  return true;
}

void CBasicStream::RaiseNoByteLeft() const { Raise(EBasicStream::NoByteLeft, 1); }

void CBasicStream::Raise(uint32_t code, uint32_t length) const {
  throw EBasicStream(code, GetCapacity(), GetSize(), GetPosition(), length);
}
