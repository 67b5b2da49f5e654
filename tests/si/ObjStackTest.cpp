/*
 * Pushes three ints and reads them back last in, first out.
 */
#include "si/ObjStack.h"

#include <gtest/gtest.h>

TEST(ObjStack, PushPeekPop) {
  CObjStack<int> stack;
  stack.Push(1);
  stack.Push(2);
  stack.Push(3);
  EXPECT_EQ(3u, stack.GetCount());
  // Peek counts down from the top, so 2 reaches the first pushed.
  EXPECT_EQ(3, stack.Peek(0));
  EXPECT_EQ(2, stack.Peek(1));
  EXPECT_EQ(1, stack.Peek(2));
  EXPECT_EQ(3, stack.Pop());
  EXPECT_EQ(2u, stack.GetCount());
  EXPECT_EQ(2, stack.Peek(0));
  stack.RemoveAll();
  EXPECT_EQ(0u, stack.GetCount());
  stack.Push(7);  // usable after RemoveAll
  EXPECT_EQ(7, stack.Pop());
}
