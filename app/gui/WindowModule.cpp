#include "app/gui/WindowModule.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include "app/cli/ExitStatus.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"
#include "app/gui/Main.h"
#include "app/gui/MessageBox.h"
#include "hardware/HardwareSealKey.h"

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

extern "C" __attribute__((visibility("default"))) int VelmoraRunWindow(int argc, char **argv,
                                                                       const char *sealKey) {
  UseTakenHardwareSealKey(sealKey);
  g_Previous = qInstallMessageHandler(OnToolkitMessage);
  g_Starting = true;
  QApplication application(argc, argv);
  g_Starting = false;
  // What escapes at start-up or from the loop is shown in a box, as the
  // application object of a window program does, and ends the program.
  try {
    QApplication::setApplicationName("velmora-inspector");
    QApplication::setDesktopFileName("velmora-inspector");
    QApplication::setWindowIcon(QIcon(":/icons/velmora-inspector.png"));
    LoadQtTranslations();
    TMainForm mainForm;
    mainForm.setWindowIcon(QApplication::windowIcon());
    mainForm.show();
    application.exec();
  } catch (const std::bad_alloc &) {
    TMessageBox::Show(nullptr, QString::fromUtf8(MsgOutOfMemory));
  } catch (const std::exception &e) {
    TMessageBox::Show(nullptr, QString::fromLocal8Bit(e.what()));
  }
  return 0;
}
