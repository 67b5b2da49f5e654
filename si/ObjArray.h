// CObjArray: a growable array of plain values (object pointers in practice)
// that grows and shrinks by a fixed step. It does not own what its pointers
// point to; its owner destroys those objects before emptying the array.
#ifndef VELMORA_SI_OBJARRAY_H
#define VELMORA_SI_OBJARRAY_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

template <class T>
class CObjArray {
 public:
  explicit CObjArray(uint32_t growthStep)
      : m_Items(nullptr), m_Count(0), m_Capacity(0),
        m_GrowthStep(growthStep > 0 ? growthStep : 1) {}
  ~CObjArray() { RemoveAll(); }

  // Appends a copy; returns its index, or -1 (array unchanged) when the
  // storage cannot grow.
  int32_t Add(const T &item) {
    if (m_Count == m_Capacity) {
      uint32_t capacity = m_Capacity + m_GrowthStep;
      if (capacity < m_Capacity || capacity > INT32_MAX ||
          capacity > SIZE_MAX / sizeof(T))
        return -1;
      T *items = static_cast<T *>(std::realloc(m_Items, capacity * sizeof(T)));
      if (items == nullptr) return -1;
      m_Items = items;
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
      std::memmove(m_Items + index, m_Items + index + 1,
                   (m_Count - index - 1) * sizeof(T));
    m_Count--;
    if (m_Count == 0) return;
    if (m_Capacity > m_GrowthStep && m_Capacity - m_Count >= m_GrowthStep) {
      uint32_t capacity = m_Capacity - m_GrowthStep;
      T *items = static_cast<T *>(std::realloc(m_Items, capacity * sizeof(T)));
      if (items != nullptr) {  // otherwise keep the larger storage
        m_Items = items;
        m_Capacity = capacity;
      }
    }
  }

  void RemoveAll() {
    std::free(m_Items);
    m_Items = nullptr;
    m_Count = 0;
    m_Capacity = 0;
  }

  uint32_t GetCount() const { return m_Count; }
  uint32_t GetCapacity() const { return m_Capacity; }
  uint32_t GetGrowthStep() const { return m_GrowthStep; }
  // index must be below GetCount().
  T &GetAt(uint32_t index) const { return m_Items[index]; }

 private:
  CObjArray(const CObjArray &);
  CObjArray &operator=(const CObjArray &);

  T *m_Items;
  uint32_t m_Count;
  uint32_t m_Capacity;
  uint32_t m_GrowthStep;
};

#endif
