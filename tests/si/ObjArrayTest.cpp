/*
 * Grows and shrinks arrays of int pointers and checks count, capacity and order. The constructor's
 * argument is the step in which capacity moves: with 4, a fifth element takes it from 4 to 8. Only
 * addresses are stored and compared, so the ints stay uninitialised.
 */
#include "si/ObjArray.h"

#include <gtest/gtest.h>

TEST(ObjArray, StepOneGrowsAndShrinksBySlot) {
  CObjArray<int *> array(1);
  int values[5];
  for (int i = 0; i < 5; i++) EXPECT_EQ(i, array.Add(&values[i]));
  EXPECT_EQ(5u, array.GetCount());
  EXPECT_EQ(5u, array.GetCapacity());
  array.RemoveAt(1);
  EXPECT_EQ(4u, array.GetCount());
  EXPECT_EQ(4u, array.GetCapacity());
  EXPECT_EQ(&values[0], array.GetAt(0));
  EXPECT_EQ(&values[2], array.GetAt(1));
  EXPECT_EQ(&values[3], array.GetAt(2));
  EXPECT_EQ(&values[4], array.GetAt(3));
  // RemoveAll gives up the last slot too, while RemoveAt on a lone element keeps one.
  array.RemoveAll();
  EXPECT_EQ(0u, array.GetCount());
  EXPECT_EQ(0u, array.GetCapacity());
}

TEST(ObjArray, RemovingTheOnlyElementKeepsOneSlot) {
  CObjArray<int *> array(1);
  int value;
  array.Add(&value);
  array.RemoveAt(0);
  EXPECT_EQ(0u, array.GetCount());
  EXPECT_EQ(1u, array.GetCapacity());
}

TEST(ObjArray, StepFour) {
  CObjArray<int *> array(4);
  int values[5];
  for (int i = 0; i < 4; i++) array.Add(&values[i]);
  EXPECT_EQ(4u, array.GetCapacity());
  array.Add(&values[4]);
  EXPECT_EQ(8u, array.GetCapacity());
  // The four elements left fill one step exactly, so the second four slots go.
  array.RemoveAt(4);
  EXPECT_EQ(4u, array.GetCount());
  EXPECT_EQ(4u, array.GetCapacity());
}

TEST(ObjArray, FindReturnsFirstMatch) {
  CObjArray<int *> array(1);
  int a, b, c;
  array.Add(&a);
  array.Add(&b);
  array.Add(&a);
  EXPECT_EQ(0, array.Find(&a));
  EXPECT_EQ(1, array.Find(&b));
  EXPECT_EQ(-1, array.Find(&c));
}

// Appending an element of the array itself when the storage must grow:
// the element is read before the storage moves.
TEST(ObjArray, AddOwnElementWhileGrowing) {
  for (uint32_t step : {1u, 4u}) {
    CObjArray<int *> array(step);
    int values[40];
    array.Add(&values[0]);
    for (int i = 1; i < 40; i++) {
      ASSERT_EQ(i, array.Add(array.GetAt(static_cast<uint32_t>(i - 1))));
      // The new slot holds a copy of its neighbour; an address of its own makes the next pass's
      // source distinct.
      array.GetAt(static_cast<uint32_t>(i)) = &values[i];
      EXPECT_EQ(&values[i - 1], array.GetAt(static_cast<uint32_t>(i - 1)));
    }
    // Forty elements fill the capacity at step 1 and step 4 alike, so this append must grow.
    array.Add(array.GetAt(0));
    EXPECT_EQ(&values[0], array.GetAt(40));
  }
}

// A million appends and removals keep the stepped capacity figures.
TEST(ObjArray, MillionAppendsAndRemovals) {
  CObjArray<int *> array(1);
  int value;
  for (int i = 0; i < 1000000; i++) ASSERT_EQ(i, array.Add(&value));
  EXPECT_EQ(1000000u, array.GetCapacity());
  // Taking the last element each time leaves nothing behind it to move down.
  for (int i = 0; i < 999999; i++) array.RemoveAt(array.GetCount() - 1);
  EXPECT_EQ(1u, array.GetCount());
  EXPECT_EQ(1u, array.GetCapacity());
  array.Add(&value);
  EXPECT_EQ(2u, array.GetCapacity());
}
