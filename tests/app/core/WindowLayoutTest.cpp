#include "app/core/WindowLayout.h"

#include <gtest/gtest.h>

// Label1 of the design: 101 pixels wide, 108 of room up to the name's edit.
TEST(WindowLayout, LabelGrowsToItsCaptionThenCondenses) {
  const CLayoutRect &label = MainFormLayout.Label1;
  const CLayoutRect &edit = MainFormLayout.CompNameEdit;
  ASSERT_EQ(108, LabelRoom(label, edit));
  struct Case {
    int caption, width, stretch;
  } cases[] = {
      {0, 101, 100},    // nothing to show: the designed width
      {90, 101, 100},   // narrower than designed
      {105, 105, 100},  // wider, within the room
      {108, 108, 100},  // exactly the room
      {120, 108, 90},   // condensed into the room
      {216, 108, 50},   // half
      {5000, 108, 50},  // never below half
  };
  for (const Case &c : cases) {
    CLabelFit fit = FitLabel(label, edit, c.caption);
    EXPECT_EQ(c.width, fit.Width) << c.caption;
    EXPECT_EQ(c.stretch, fit.Stretch) << c.caption;
  }
}

// Both windows read one design: nothing overlaps, all inside the client area.
TEST(WindowLayout, ControlsInsideTheFormAndApart) {
  const CMainFormLayout &l = MainFormLayout;
  const CLayoutRect controls[] = {l.Label1,        l.CompNameEdit, l.Label2,
                                  l.CompDescrMemo, l.Button1,      l.Button2};
  for (const CLayoutRect &a : controls) {
    EXPECT_GE(a.Left, 0);
    EXPECT_GE(a.Top, 0);
    EXPECT_LE(a.Left + a.Width, l.Form.Width);
    EXPECT_LE(a.Top + a.Height, l.Form.Height);
    for (const CLayoutRect &b : controls) {
      if (&a == &b) continue;
      bool apart = a.Left + a.Width <= b.Left || b.Left + b.Width <= a.Left ||
                   a.Top + a.Height <= b.Top || b.Top + b.Height <= a.Top;
      EXPECT_TRUE(apart) << a.Left << "," << a.Top << " and " << b.Left << "," << b.Top;
    }
  }
}
