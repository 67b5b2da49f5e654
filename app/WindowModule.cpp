/*
 * Creates the Qt application and its main window and runs the event loop, behind an exported
 * function with C linkage.
 */
#include "app/WindowModule.h"

#include <QApplication>
#include <QIcon>
#include <exception>
#include <iostream>

#include "app/Main.h"

extern "C" __attribute__((visibility("default"))) int VelmoraRunWindow(int argc, char **argv) {
  try {
    // Must exist before any widget; being declared first, it is also destroyed after mainForm.
    QApplication application(argc, argv);
    QApplication::setApplicationName("velmora-inspector");
    QApplication::setDesktopFileName("velmora-inspector");
    QApplication::setWindowIcon(QIcon(":/icons/velmora-inspector.png"));
    TMainForm mainForm;
    mainForm.setWindowIcon(QApplication::windowIcon());
    mainForm.show();
    application.exec();
  } catch (const std::exception &e) {
    std::cerr << "velmora-inspector: " << e.what() << std::endl;
  }
  return 0;
}
