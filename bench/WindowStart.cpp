// Process start to window shown: "inspector" shows the inspector's window;
// "widgets" a plain window with the same six controls, captions, places and
// font, and nothing else (no shortcut, no dialog, no caption fitting), the
// floor of the inspector's; "minimal" an empty Qt Widgets window, which
// draws no text and so never loads a font. Each exits once its window is
// exposed. Timed from outside (hyperfine). "family" prints the family the
// inspector's font resolves to, which "widgets FAMILY" then asks for by name.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>

#include "app/core/Messages.h"
#include "app/core/WindowLayout.h"
#include "app/gui/Main.h"

namespace {

int ShowAndQuit(QWidget *window) {
  window->show();
  // Exposed means shown on the (offscreen) screen.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [window] {
    if (window->windowHandle() && window->windowHandle()->isExposed()) QApplication::quit();
  });
  poll.start(0);
  return QApplication::exec();
}

QRect Rect(const CLayoutRect &rect) { return QRect(rect.Left, rect.Top, rect.Width, rect.Height); }

// The six controls, as plain as Qt makes them.
void AddControls(QWidget *window) {
  const CMainFormLayout &layout = MainFormLayout;
  window->setWindowTitle(QString::fromUtf8(ApplicationTitle));
  window->move(layout.Form.Left, layout.Form.Top);
  window->setFixedSize(layout.Form.Width, layout.Form.Height);
  (new QLabel(QString::fromUtf8(CaptionLabel1), window))->setGeometry(Rect(layout.Label1));
  (new QLabel(QString::fromUtf8(CaptionLabel2), window))->setGeometry(Rect(layout.Label2));
  (new QLineEdit(window))->setGeometry(Rect(layout.CompNameEdit));
  (new QPlainTextEdit(window))->setGeometry(Rect(layout.CompDescrMemo));
  (new QPushButton(QString::fromUtf8(CaptionButton1), window))->setGeometry(Rect(layout.Button1));
  (new QPushButton(QString::fromUtf8(CaptionButton2), window))->setGeometry(Rect(layout.Button2));
}

}  // namespace

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "minimal";
  QApplication application(argc, argv);
  if (std::strcmp(mode, "inspector") == 0) {
    TMainForm form;
    return ShowAndQuit(&form);
  }
  if (std::strcmp(mode, "family") == 0) {
    std::printf("%s\n", DesignFont().family().toUtf8().constData());
    return 0;
  }
  QWidget window;
  if (std::strcmp(mode, "widgets") == 0) {
    QFont font(QString::fromUtf8(argc > 2 ? argv[2] : "Liberation Sans"));
    font.setPointSize(8);
    window.setFont(font);
    AddControls(&window);
  }
  return ShowAndQuit(&window);
}
