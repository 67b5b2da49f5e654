// The SI model and text form when memory runs out: what runs while an
// exception unwinds allocates nothing, and a want of memory is never taken
// for a text that differs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "si/SITextParser.h"
#include "tests/support/RefusingHeap.h"

namespace {

// While set, every operator new of this program fails.
bool g_RefuseNew = false;

}  // namespace

void *operator new(std::size_t size) {
  void *block = g_RefuseNew ? nullptr : std::malloc(size > 0 ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }

namespace {

struct RefusingNew {
  RefusingNew() { g_RefuseNew = true; }
  ~RefusingNew() { g_RefuseNew = false; }
};

}  // namespace

TEST(SIOutOfMemory, DestroyingAndClearingAllocateNothing) {
  // Deep, wide and mixed trees, destroyed and cleared while no allocation
  // can succeed, as when an exception for want of memory unwinds them.
  for (int shape = 0; shape < 3; shape++) {
    CSISection *root = new CSISection("root");
    CSISection *cleared = new CSISection("cleared");
    for (CSISection *tree : {root, cleared}) {
      CSISection *at = tree;
      for (int i = 0; i < 20000; i++) {
        std::string name = "n" + std::to_string(i);
        if (shape != 1) at = at->AppendSection(name.c_str());
        if (shape != 0) at->AppendRecord(name.c_str(), "value");
        if (shape == 2 && i % 3 == 0) at->AppendSection("empty");
      }
    }
    {
      RefusingNew refusing;
      cleared->Clear();
      delete root;
    }
    EXPECT_EQ(0u, cleared->GetItemCount());
    EXPECT_TRUE(cleared->IsNull());
    delete cleared;
  }
}

TEST(SIOutOfMemory, WritingBackLongerIsAMismatchEvenWhenNoBlockGrows) {
  // Each ';' of the value is written escaped: the tree writes back longer
  // than the text it is compared with, past the room set aside for it.
  CSISection root;
  root.SetRecord("A", std::string(1000, ';').c_str());
  std::string text = "( A=" + std::string(1000, ';') + ";\r\n";
  RefusingHeap refusing(RefusingHeap::Growth);
  EXPECT_FALSE(WritesBackAs(&root, text.data(), text.size()));
}

TEST(SIOutOfMemory, WritingBackWithoutMemoryRaisesRatherThanDiffers) {
  CSISection root;
  root.SetRecord("A", "1");
  const char text[] = "( A=1;\r\n";
  RefusingHeap refusing(RefusingHeap::Everything);
  EXPECT_THROW(WritesBackAs(&root, text, sizeof text - 1), std::bad_alloc);
}
