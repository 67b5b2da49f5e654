// CObjStack: a linked stack of small values. It owns its nodes, not what the
// values point to. Pop and Peek need a count above the index; callers check.
#ifndef VELMORA_SI_OBJSTACK_H
#define VELMORA_SI_OBJSTACK_H

#include <cstdint>

template <class T>
class CObjStack {
 public:
  CObjStack() : m_Head(nullptr), m_Count(0) {}
  ~CObjStack() { RemoveAll(); }

  void Push(const T &value) {
    m_Head = new Node{m_Head, value};
    m_Count++;
  }

  T Pop() {
    Node *node = m_Head;
    T value = node->Value;
    m_Head = node->Below;
    delete node;
    m_Count--;
    return value;
  }

  // 0 is the top entry.
  T Peek(uint32_t index) const {
    Node *node = m_Head;
    while (index-- > 0) node = node->Below;
    return node->Value;
  }

  uint32_t GetCount() const { return m_Count; }

  void RemoveAll() {
    while (m_Head != nullptr) {
      Node *below = m_Head->Below;
      delete m_Head;
      m_Head = below;
    }
    m_Count = 0;
  }

 private:
  struct Node {
    Node *Below;
    T Value;
  };

  CObjStack(const CObjStack &);
  CObjStack &operator=(const CObjStack &);

  Node *m_Head;
  uint32_t m_Count;
};

#endif
