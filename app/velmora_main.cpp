// The program entry: the window with no arguments, the command line with any.
#include <QApplication>
#include <QIcon>
#include <clocale>
#include <exception>
#include <iostream>

#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/MessageBox.h"
#include "app/Messages.h"

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  // A batch run never starts the window toolkit, so it needs no display.
  if (argc > 1) return RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);

  try {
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
