/*
 * Shows modal boxes, or passes their text to installed functions instead. Both hooks live in
 * static function objects that the setters replace, so one stays in force for later calls until it
 * is replaced, and an empty function brings the boxes back.
 */
#include "app/gui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/core/Messages.h"

namespace {

std::function<void(const QString &)> &Answerer() {
  static std::function<void(const QString &)> answerer;
  return answerer;
}

std::function<bool(const QString &)> &Chooser() {
  static std::function<bool(const QString &)> chooser;
  return chooser;
}

}  // namespace

void TMessageBox::Show(QWidget *parent, const QString &text) {
  if (Answerer()) {
    Answerer()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok,
                  parent);
  box.setObjectName("MessageBox");
  box.exec();
}

bool TMessageBox::Offer(QWidget *parent, const QString &text, const QString &button) {
  // The chooser is asked first, so it decides even when an answerer is set, which then does not
  // see the text.
  if (Chooser()) return Chooser()(text);
  if (Answerer()) {
    Answerer()(text);
    return false;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok,
                  parent);
  box.setObjectName("MessageBox");
  QPushButton *offered = box.addButton(button, QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  // Whatever ends the box other than the added button counts as declined.
  return box.clickedButton() == offered;
}

void TMessageBox::SetAnswerer(std::function<void(const QString &)> answerer) {
  Answerer() = std::move(answerer);
}

void TMessageBox::SetChooser(std::function<bool(const QString &)> chooser) {
  Chooser() = std::move(chooser);
}
