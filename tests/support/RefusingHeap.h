// A memory-stream heap that refuses, installed for the life of the object:
// a failed assertion never leaves the tests after it on a refusing heap.
#ifndef VELMORA_TESTS_SUPPORT_REFUSINGHEAP_H
#define VELMORA_TESTS_SUPPORT_REFUSINGHEAP_H

#include <cstdlib>

#include "base/BasicStream.h"

class RefusingHeap {
 public:
  enum Refusal {
    Growth,     // no block grows; new blocks are still given
    NewBlocks,  // no new block; existing ones still grow
    Everything  // neither: as when memory has run out
  };

  explicit RefusingHeap(Refusal refusal = Growth) : m_Previous(SetStreamHeap(Heap(refusal))) {}
  ~RefusingHeap() { SetStreamHeap(m_Previous); }

 private:
  RefusingHeap(const RefusingHeap &) = delete;
  RefusingHeap &operator=(const RefusingHeap &) = delete;

  static void *NoBlock(size_t) { return nullptr; }
  static void *NoGrowth(void *, size_t) { return nullptr; }

  static const CStreamHeap *Heap(Refusal refusal) {
    static const CStreamHeap kGrowth = {std::malloc, NoGrowth, std::free};
    static const CStreamHeap kNewBlocks = {NoBlock, std::realloc, std::free};
    static const CStreamHeap kEverything = {NoBlock, NoGrowth, std::free};
    return refusal == Growth ? &kGrowth : refusal == NewBlocks ? &kNewBlocks : &kEverything;
  }

  const CStreamHeap *m_Previous;
};

#endif
