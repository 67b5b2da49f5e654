// Creates the Win32 window as the program does and checks its layout in the
// fonts this system has, at the dots per inch it runs at: every control has
// its designed place and size scaled to them (a label its height; its width
// follows its caption), every label is as wide as its caption in its own
// font, and no two controls overlap (a caption cannot hide under an edit).
// Prints one line per fault; status 0 when there is none.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/WindowLayout.h"
#include "app/win32/MainWin32.h"
#include "app/win32/WideText.h"
#include "tests/support/Win32Controls.h"

namespace {

BOOL CALLBACK AddChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND> *>(list)->push_back(child);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

std::string Describe(HWND control) {
  wchar_t kind[64] = L"", text[256] = L"";
  GetClassNameW(control, kind, 64);
  GetWindowTextW(control, text, 256);
  // UTF-8, as the test's log is.
  return WideToUtf8(std::wstring(kind) + L" \"" + text + L"\"");
}

}  // namespace

int main() {
  TMainForm form;
  if (!form.Create(GetModuleHandleW(nullptr))) {
    std::printf("FAIL: the window was not created (error %lu)\n", GetLastError());
    return 1;
  }
  int faults = 0, labels = 0, dpi = form.Dpi();
  const CMainFormLayout &layout = MainFormLayout;
  const struct {
    HWND control;
    const CLayoutRect &designed;
    bool label;
  } designed[] = {
      {form.Label1, layout.Label1, true},    {form.CompNameEdit, layout.CompNameEdit, false},
      {form.Label2, layout.Label2, true},    {form.CompDescrMemo, layout.CompDescrMemo, false},
      {form.Button1, layout.Button1, false}, {form.Button2, layout.Button2, false}};
  for (const auto &d : designed) {
    RECT at = ChildRect(d.control);
    long want[4] = {MulDiv(d.designed.Left, dpi, 96), MulDiv(d.designed.Top, dpi, 96),
                    MulDiv(d.designed.Width, dpi, 96), MulDiv(d.designed.Height, dpi, 96)};
    long got[4] = {at.left, at.top, at.right - at.left, at.bottom - at.top};
    for (int i = 0; i < 4; i++) {
      if (d.label && i == 2) continue;
      if (got[i] != want[i]) {
        std::printf("FAIL: %s at %d dpi: %s %ld, designed %ld\n", Describe(d.control).c_str(), dpi,
                    i == 0   ? "left"
                    : i == 1 ? "top"
                    : i == 2 ? "width"
                             : "height",
                    got[i], want[i]);
        ++faults;
      }
    }
  }
  RECT client;
  GetClientRect(form.Handle, &client);
  if (client.right != MulDiv(layout.Form.Width, dpi, 96) ||
      client.bottom != MulDiv(layout.Form.Height, dpi, 96)) {
    std::printf("FAIL: the client area at %d dpi is %ldx%ld\n", dpi, client.right, client.bottom);
    ++faults;
  }
  std::vector<HWND> controls = Children(form.Handle);
  for (HWND control : controls) {
    wchar_t kind[16] = L"";
    GetClassNameW(control, kind, 16);
    if (lstrcmpiW(kind, L"Static") != 0) continue;
    ++labels;
    wchar_t text[256] = L"";
    int length = GetWindowTextW(control, text, 256);
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, length, &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    RECT client;
    GetClientRect(control, &client);
    if (size.cx > client.right) {
      std::printf("FAIL: %s: caption %ld pixels wide, label %ld\n", Describe(control).c_str(),
                  size.cx, client.right);
      ++faults;
    }
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      RECT a = ChildRect(controls[i]), b = ChildRect(controls[j]), both;
      if (IntersectRect(&both, &a, &b)) {
        std::printf("FAIL: %s overlaps %s\n", Describe(controls[i]).c_str(),
                    Describe(controls[j]).c_str());
        ++faults;
      }
    }
  if (labels == 0) {
    std::printf("FAIL: the window has no labels\n");
    ++faults;
  }
  std::printf("%d labels and %zu controls checked at %d dpi, %d faults\n", labels, controls.size(),
              dpi, faults);
  return faults == 0 ? 0 : 1;
}
