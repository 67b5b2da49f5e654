// CObjArray: a growable array of plain values (object pointers in practice)
// that grows and shrinks by a fixed step. It does not own what its pointers
// point to; its owner destroys those objects before emptying the array.
//
// The capacity moves by the step, but the storage underneath grows by
// doubling and shrinks only when a quarter of it is in use, so a long run of
// appends or removals copies the elements a logarithmic number of times even
// where the heap cannot resize in place.
#ifndef VELMORA_SI_OBJARRAY_H
#define VELMORA_SI_OBJARRAY_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

template <class T>
class CObjArray {
 public:
  explicit CObjArray(uint32_t growthStep)
      : m_Items(nullptr),
        m_Count(0),
        m_Capacity(0),
        m_GrowthStep(growthStep > 0 ? growthStep : 1),
        m_Room(0) {}
  ~CObjArray() { RemoveAll(); }

  // Appends a copy; returns its index, or -1 (array unchanged) when the
  // storage cannot grow. item may be an element of this array.
  int32_t Add(const T &item) {
    if (m_Count == m_Capacity) {
      uint32_t capacity = m_Capacity + m_GrowthStep;
      if (capacity < m_Capacity || capacity > kMostItems) return -1;
      if (capacity > m_Room) {
        T copy = item;  // the storage may move
        uint32_t room = m_Room <= kMostItems / 2 ? m_Room * 2 : kMostItems;
        if (room < capacity) room = capacity;
        if (!Resize(room) && !Resize(capacity)) return -1;
        m_Capacity = capacity;
        m_Items[m_Count] = copy;
        return static_cast<int32_t>(m_Count++);
      }
      m_Capacity = capacity;
    }
    m_Items[m_Count] = item;
    return static_cast<int32_t>(m_Count++);
  }

  // Index of the first equal element, or -1.
  int32_t Find(const T &item) const {
    for (uint32_t i = 0; i < m_Count; i++)
      if (m_Items[i] == item) return static_cast<int32_t>(i);
    return -1;
  }

  // index must be below GetCount().
  void RemoveAt(uint32_t index) {
    if (index + 1 < m_Count)
      std::memmove(m_Items + index, m_Items + index + 1, (m_Count - index - 1) * sizeof(T));
    m_Count--;
    if (m_Count == 0) return;
    if (m_Capacity > m_GrowthStep && m_Capacity - m_Count >= m_GrowthStep) {
      m_Capacity -= m_GrowthStep;
      // A failed shrink keeps the larger storage.
      if (m_Capacity <= m_Room / 4) Resize(m_Room / 2);
    }
  }

  void RemoveAll() {
    std::free(m_Items);
    m_Items = nullptr;
    m_Count = 0;
    m_Capacity = 0;
    m_Room = 0;
  }

  uint32_t GetCount() const { return m_Count; }
  uint32_t GetCapacity() const { return m_Capacity; }
  uint32_t GetGrowthStep() const { return m_GrowthStep; }
  // index must be below GetCount().
  T &GetAt(uint32_t index) const { return m_Items[index]; }

  // Exchanges the contents of two arrays of the same step.
  void Swap(CObjArray &other) {
    CObjArray<T> *a = this, *b = &other;
    T *items = a->m_Items;
    a->m_Items = b->m_Items;
    b->m_Items = items;
    uint32_t n = a->m_Count;
    a->m_Count = b->m_Count;
    b->m_Count = n;
    n = a->m_Capacity;
    a->m_Capacity = b->m_Capacity;
    b->m_Capacity = n;
    n = a->m_Room;
    a->m_Room = b->m_Room;
    b->m_Room = n;
  }

 private:
  // Indices are returned as int32_t; the byte size must fit a size_t.
  static const uint32_t kMostItems =
      SIZE_MAX / sizeof(T) < INT32_MAX ? SIZE_MAX / sizeof(T) : INT32_MAX;

  bool Resize(uint32_t room) {
    T *items = static_cast<T *>(std::realloc(m_Items, room * sizeof(T)));
    if (items == nullptr) return false;
    m_Items = items;
    m_Room = room;
    return true;
  }

  CObjArray(const CObjArray &);
  CObjArray &operator=(const CObjArray &);

  T *m_Items;
  uint32_t m_Count;
  uint32_t m_Capacity;
  uint32_t m_GrowthStep;
  uint32_t m_Room;  // slots the storage holds, at least m_Capacity
};

#endif
