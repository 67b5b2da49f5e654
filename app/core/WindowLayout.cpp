/*
 * Holds the window's design rectangles and works out, from a caption's measured width, how wide
 * its label may grow and how far its font must be condensed.
 */
#include "app/core/WindowLayout.h"

const CMainFormLayout MainFormLayout = {
    {339, 228, 382, 156},  // the form
    {8, 20, 101, 13},      // Label1
    {120, 16, 145, 21},    // CompNameEdit
    {8, 48, 53, 13},       // Label2
    {8, 64, 257, 81},      // CompDescrMemo
    {296, 16, 75, 25},     // Button1
    {296, 120, 75, 25},    // Button2
};

int LabelRoom(const CLayoutRect &label, const CLayoutRect &beside) {
  return beside.Left - label.Left - LabelGap;
}

CLabelFit FitLabel(const CLayoutRect &label, const CLayoutRect &beside, int captionWidth) {
  int room = LabelRoom(label, beside);
  CLabelFit fit = {label.Width, 100};
  if (captionWidth > room && captionWidth > 0) {
    // Label1 has 120 - 8 - 4 = 108 pixels up to CompNameEdit, so a caption 144 wide gives Stretch
    // 75 and Width 108.
    fit.Stretch = room * 100 / captionWidth;
    if (fit.Stretch < 50) fit.Stretch = 50;
    captionWidth = room;
  }
  if (captionWidth > fit.Width) fit.Width = captionWidth;
  return fit;
}
