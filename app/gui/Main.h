// TMainForm: the inspector's one window. It asks for the computer's name and
// description; Button1 runs the inspection workflow, Button2 closes the
// window and so ends the program.
#ifndef VELMORA_APP_GUI_MAIN_H
#define VELMORA_APP_GUI_MAIN_H

#include <QWidget>

#include "app/core/InspectionWorkflow.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TSaveDialog;

class TMainForm : public QWidget, private CInspectionUi {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget *owner = nullptr);

  QLabel *Label1;
  QLineEdit *CompNameEdit;
  QLabel *Label2;
  QPlainTextEdit *CompDescrMemo;
  QPushButton *Button1;
  QPushButton *Button2;
  TSaveDialog *SaveDlg;

  // The description as the memo holds it: lines joined by CR LF, a final
  // break only where one was typed.
  std::string DescriptionText() const;

 public slots:
  void Button1Click();
  void Button2Click();

 private:
  std::string GetNameText() override;
  std::string GetDescriptionText() override;
  bool ExecuteSaveDialog() override;
  std::string GetFileName() override;
  void ShowMessage(const std::string &text) override;
  void ShowWritten(const std::string &text, const std::string &fileName) override;
  void Close() override;
};

// Installs Qt's own Bulgarian translations, so that Qt's dialogs ("Save",
// "Cancel", "File name") speak the program's language whatever the locale;
// false when they are not installed, and Qt's dialogs then stay in English.
bool LoadQtTranslations();

// The font of the design: "MS Sans Serif", 8 points, where installed; the
// platform's sans-serif font of the same size otherwise.
QFont DesignFont();

#endif
