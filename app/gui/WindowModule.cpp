#include "app/gui/WindowModule.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/core/CommandLine.h"
#include "app/gui/Main.h"
#include "app/core/Messages.h"
#include "app/core/TextCodec.h"

namespace {

bool g_Starting = false;
QtMessageHandler g_Previous = nullptr;

// The toolkit ends the process when it finds no display it can use; say
// instead what to do, with the documented status.
void OnToolkitMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type == QtFatalMsg && g_Starting) {
    std::cerr << Utf8ToLocale(MsgNoDisplay) << std::endl;
    std::_Exit(ExitNoDisplay);
  }
  if (g_Previous != nullptr) g_Previous(type, context, text);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VelmoraRunWindow(int argc, char **argv) {
  try {
    g_Previous = qInstallMessageHandler(OnToolkitMessage);
    g_Starting = true;
    QApplication application(argc, argv);
    g_Starting = false;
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
