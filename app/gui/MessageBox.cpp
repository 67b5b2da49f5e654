#include "app/gui/MessageBox.h"

#include <QMessageBox>

#include "app/core/Messages.h"

namespace {

std::function<void(const QString &)> &Answerer() {
  static std::function<void(const QString &)> answerer;
  return answerer;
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

void TMessageBox::SetAnswerer(std::function<void(const QString &)> answerer) {
  Answerer() = std::move(answerer);
}
