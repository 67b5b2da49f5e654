// Win32 helpers shared by the window's tests and its layout check.
#ifndef VELMORA_TESTS_SUPPORT_WIN32CONTROLS_H
#define VELMORA_TESTS_SUPPORT_WIN32CONTROLS_H

#include <windows.h>

// A control's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

#endif
