// TSaveDialog: asks where to save a file, with the settings of a classic
// save dialog: a title, one filter written "description|pattern", a default
// extension added to a name typed without one, and options. It remembers the
// last confirmed file name while the program runs.
#ifndef VELMORA_APP_WIN32_SAVEDIALOG_H
#define VELMORA_APP_WIN32_SAVEDIALOG_H

#include <windows.h>

#include <functional>
#include <string>

class TSaveDialog {
 public:
  std::wstring Title;
  std::wstring Filter;  // "description|pattern"
  std::wstring DefaultExt;
  DWORD Options = 0;
  std::wstring FileName;

  // Modal; true when the user confirmed a file name, now in FileName.
  bool Execute(HWND owner);

  // While set, Execute asks typer instead of a person. The name comes in as
  // the dialog would offer it (FileName); typer returns false for a cancel,
  // or true with the name "typed" into the dialog, to which DefaultExt is
  // added as the dialog adds it.
  static void SetTyper(std::function<bool(TSaveDialog *, std::wstring *)> typer);
};

#endif
