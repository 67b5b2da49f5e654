// Process start to window shown: "inspector" shows the inspector's window,
// "minimal" an empty Qt Widgets window; each exits once its window is
// exposed. Timed from outside (hyperfine).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstring>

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

}  // namespace

int main(int argc, char **argv) {
  bool inspector = argc > 1 && std::strcmp(argv[1], "inspector") == 0;
  QApplication application(argc, argv);
  if (inspector) {
    TMainForm form;
    return ShowAndQuit(&form);
  }
  QWidget window;
  return ShowAndQuit(&window);
}
