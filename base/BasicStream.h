// CBasicStream: a growable in-memory byte stream over one heap block.
//
// The stream has a position and a data end inside its block. Block Read and
// Write report failure by result unless ThrowOnError is set; the one-byte
// operations PutChar and GetChar always raise EBasicStream on failure.
//
// The capacity grows by GrowthStep (or the write's length), but the block
// underneath grows by doubling, so a long run of appends copies the data a
// logarithmic number of times even where the heap cannot resize in place.
#ifndef VELMORA_BASE_BASICSTREAM_H
#define VELMORA_BASE_BASICSTREAM_H

#include <cstddef>
#include <cstdint>

// Raised by value, caught by reference. Figures are taken from the stream at
// the moment of failure.
class EBasicStream {
 public:
  enum {
    NoByteLeft = 1,   // GetChar at the data end
    ShortRead = 2,    // Read with ThrowOnError, fewer bytes left than asked
    CannotGrow = 255  // the heap refused to grow the block
  };

  EBasicStream(uint32_t code, uint32_t capacity, uint32_t size, uint32_t position, uint32_t length)
      : Code(code), Capacity(capacity), Size(size), Position(position), Length(length) {}
  virtual ~EBasicStream() {}

  uint32_t Code;
  uint32_t Capacity;
  uint32_t Size;
  uint32_t Position;
  uint32_t Length;
};

// The heap the stream's blocks come from. Tests replace it to make growth
// fail; the default is the C library's malloc family.
struct CStreamHeap {
  void *(*Alloc)(size_t size);
  void *(*Realloc)(void *block, size_t size);
  void (*Free)(void *block);
};

// Installs a heap for all streams (null restores the default) and returns
// the one that was in use. Blocks must be released by the heap that made them.
const CStreamHeap *SetStreamHeap(const CStreamHeap *heap);
const CStreamHeap *GetStreamHeap();

class CBasicStream {
 public:
  enum { SeekBegin = 0, SeekEnd = 1, SeekCurrent = 2 };

  // A null block allocates capacity bytes (an empty stream); a given block is
  // adopted as capacity bytes of data and released by the stream.
  CBasicStream(uint32_t capacity, void *block);
  // Reads the size bytes at data where they lie: the stream never grows,
  // moves or frees them, and the caller keeps them while it is in use.
  enum ELent { Lent };
  CBasicStream(ELent, void *data, uint32_t size);
  ~CBasicStream();

  void Init(uint32_t capacity, void *block);

  // Copies up to length bytes from the position; returns the count copied.
  uint32_t Read(void *destination, uint32_t length);
  // Stores length bytes at the position, growing the block when needed.
  // The source may lie inside the stream's own block, overlapping or not.
  bool Write(const void *source, uint32_t length);
  // Moves within buffer start ... data end; SeekEnd counts back from the end.
  bool Seek(uint8_t origin, int32_t offset);
  bool SetCapacity(uint32_t capacity);
  bool SetSize(uint32_t size);

  void Rewind() { m_Position = m_Buffer; }
  bool AtEnd() const { return m_Position >= m_DataEnd; }
  unsigned char *GetBuffer() const { return m_Buffer; }
  uint32_t GetSize() const { return static_cast<uint32_t>(m_DataEnd - m_Buffer); }
  uint32_t GetCapacity() const { return static_cast<uint32_t>(m_CapacityEnd - m_Buffer); }
  uint32_t GetPosition() const { return static_cast<uint32_t>(m_Position - m_Buffer); }

  void PutChar(unsigned char byte) {
    if (m_Position >= m_CapacityEnd) GrowForPutChar();
    *m_Position++ = byte;
    if (m_Position > m_DataEnd) m_DataEnd = m_Position;
  }

  unsigned char GetChar() {
    if (m_Position >= m_DataEnd) RaiseNoByteLeft();
    return *m_Position++;
  }

  uint32_t GrowthStep;
  bool ThrowOnError;

 private:
  CBasicStream(const CBasicStream &);
  CBasicStream &operator=(const CBasicStream &);

  void GrowForPutChar();  // raises CannotGrow when the block cannot grow
  [[noreturn]] void RaiseNoByteLeft() const;
  [[noreturn]] void Raise(uint32_t code, uint32_t length) const;

  unsigned char *m_Buffer;
  unsigned char *m_Position;
  unsigned char *m_DataEnd;
  unsigned char *m_CapacityEnd;
  unsigned char *m_BlockEnd;  // one past the heap block, at or past m_CapacityEnd
  bool m_Lent = false;        // the block is the caller's
};

#endif
