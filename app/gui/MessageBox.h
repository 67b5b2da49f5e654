// TMessageBox: the inspector's modal message box, with the application title
// and one OK button. Tests install an answerer so that no box waits for a
// person.
#ifndef VELMORA_APP_GUI_MESSAGEBOX_H
#define VELMORA_APP_GUI_MESSAGEBOX_H

#include <QString>
#include <functional>

class QWidget;

class TMessageBox {
 public:
  // Shows text and returns once it was dismissed.
  static void Show(QWidget *parent, const QString &text);

  // While set, Show hands the text to answerer instead of showing a box.
  static void SetAnswerer(std::function<void(const QString &)> answerer);
};

#endif
