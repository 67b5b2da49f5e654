// TMessageBox: the inspector's modal message box, with the application title
// and one OK button. Tests install an answerer so that no box waits for a
// person.
#ifndef VELMORA_APP_WIN32_MESSAGEBOX_H
#define VELMORA_APP_WIN32_MESSAGEBOX_H

#include <windows.h>

#include <functional>
#include <string>

class TMessageBox {
 public:
  // Shows text (UTF-8) and returns once it was dismissed.
  static void Show(HWND owner, const std::string &text);

  // While set, Show hands the text to answerer instead of showing a box.
  static void SetAnswerer(std::function<void(const std::string &)> answerer);
};

#endif
