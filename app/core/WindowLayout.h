// The inspector window's design, read by the Qt window and by the Win32
// one: where it opens, its client area and each control's rectangle, in
// pixels at 96 dots per inch; and how a label shows a caption wider than the
// designed font made it.
#ifndef VELMORA_APP_CORE_WINDOWLAYOUT_H
#define VELMORA_APP_CORE_WINDOWLAYOUT_H

struct CLayoutRect {
  int Left, Top, Width, Height;
};

struct CMainFormLayout {
  CLayoutRect Form;  // Left and Top place the window; Width and Height are its client area
  CLayoutRect Label1;
  CLayoutRect CompNameEdit;
  CLayoutRect Label2;
  CLayoutRect CompDescrMemo;
  CLayoutRect Button1;
  CLayoutRect Button2;
};

extern const CMainFormLayout MainFormLayout;

// Pixels a label keeps free before the control beside it.
const int LabelGap = 4;

// A label shows its caption whole: it grows to the caption's width, up to
// the control beside it; a caption wider than that room is drawn condensed
// to Stretch percent of the font's width (at least 50) rather than over
// that control or cut. The controls themselves keep their designed places.
struct CLabelFit {
  int Width;
  int Stretch;  // 100: the font as it is
};

CLabelFit FitLabel(const CLayoutRect &label, const CLayoutRect &beside, int captionWidth);
// The room a label has up to the control beside it.
int LabelRoom(const CLayoutRect &label, const CLayoutRect &beside);

#endif
