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

  // Shows text with a second button, button beside OK; true where the user
  // chose it.
  static bool Offer(QWidget *parent, const QString &text, const QString &button);

  // While set, Show and Offer hand the text to answerer instead of showing
  // a box; an offer is then declined, unless a chooser is set too, which
  // answers it.
  static void SetAnswerer(std::function<void(const QString &)> answerer);
  static void SetChooser(std::function<bool(const QString &)> chooser);
};

#endif
