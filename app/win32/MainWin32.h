// TMainForm on Windows: the inspector's one window as a Win32 window of its
// own, with the same controls, settings and workflow as the Qt window.
#ifndef VELMORA_APP_WIN32_MAINWIN32_H
#define VELMORA_APP_WIN32_MAINWIN32_H

#include <windows.h>

#include <string>

#include "app/core/InspectionWorkflow.h"

// The save dialog's settings, as a classic save dialog has them.
struct TSaveDialog {
  std::wstring Title;
  std::wstring Filter;  // "description|pattern"
  std::wstring DefaultExt;
  DWORD Options = 0;
  std::wstring FileName;  // remembered while the program runs

  // Modal; true when the user confirmed a file name, now in FileName.
  bool Execute(HWND owner);
};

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

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);

  std::string GetNameText() override;
  std::string GetDescriptionText() override;
  bool ExecuteSaveDialog() override;
  std::string GetFileName() override;
  void ShowMessage(const std::string &text) override;
  void Close() override;

  HFONT m_Font;
};

// The program's window, from the entry point; an exception that escapes it
// is shown in a box.
int RunWin32Window();

#endif
