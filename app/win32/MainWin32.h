// TMainForm on Windows: the inspector's one window as a Win32 window of its
// own, with the same controls, settings and workflow as the Qt window.
#ifndef VELMORA_APP_WIN32_MAINWIN32_H
#define VELMORA_APP_WIN32_MAINWIN32_H

#include <windows.h>

#include <string>

#include "app/core/InspectionWorkflow.h"
#include "app/win32/SaveDialog.h"

class TMainForm : private CInspectionUi {
 public:
  TMainForm();
  ~TMainForm() override;

  // Creates the window with its controls; false when Windows refuses.
  bool Create(HINSTANCE instance);
  // Shows the window and runs the message loop until it closes.
  int Run();

  HWND Handle;
  HWND Label1;
  HWND CompNameEdit;
  HWND Label2;
  HWND CompDescrMemo;
  HWND Button1;
  HWND Button2;
  TSaveDialog SaveDlg;

  void Button1Click();
  void Button2Click();

  // The dots per inch the window is laid out for: the design's rectangles
  // and font are at 96, and scaled to this.
  int Dpi() const { return m_Dpi; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  // Lays the window and its controls out at dpi: places and sizes, the
  // font, the labels' fit. The window keeps its top left corner, or takes
  // place when given (a move to another monitor suggests one).
  void LayOut(int dpi, const RECT *place = nullptr);

  std::string GetNameText() override;
  std::string GetDescriptionText() override;
  bool ExecuteSaveDialog() override;
  std::string GetFileName() override;
  void ShowMessage(const std::string &text) override;
  void Close() override;

  HFONT m_Font;
  HFONT m_LabelFonts[2];  // condensed, for a caption too wide; or null
  int m_Dpi;
};

// The program's window, from the entry point; an exception that escapes it
// is shown in a box.
int RunWin32Window();

#endif
