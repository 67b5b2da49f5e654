#include "app/gui/Main.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTranslator>
#include <limits>

#include "app/gui/MessageBox.h"
#include "app/core/Messages.h"
#include "app/gui/SaveDialog.h"

QFont DesignFont() {
  // Fonts with the designed font's metrics come first; the platform's
  // sans-serif font is the last resort. The database is asked whether each
  // is installed: matching a missing family would make fontconfig sort every
  // installed font for a fallback, once per family asked.
  const char *families[] = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"};
  QFont font;
  bool found = false;
  for (const char *family : families) {
    if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
      font = QFont(QString::fromLatin1(family));
      found = true;
      break;
    }
  }
  if (!found) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSize(8);
  font.setBold(false);
  font.setItalic(false);
  return font;
}

bool LoadQtTranslations() {
  auto *translator = new QTranslator(QCoreApplication::instance());
  if (translator->load("qtbase_bg", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    return true;
  }
  delete translator;
  return false;
}

namespace {

// Sizes a label to its caption, as the designed labels did, within room
// pixels; a caption wider than that is drawn condensed rather than over
// the control beside it.
void FitLabel(QLabel *label, int room) {
  int width = label->fontMetrics().horizontalAdvance(label->text());
  if (width > room) {
    QFont font = label->font();
    font.setStretch(qMax(50, room * 100 / width));
    label->setFont(font);
    width = qMin(room, label->fontMetrics().horizontalAdvance(label->text()));
  }
  label->resize(qMax(label->width(), width), qMax(label->height(), label->sizeHint().height()));
}

}  // namespace

TMainForm::TMainForm(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName("MainForm");
  setWindowTitle(QString::fromUtf8(ApplicationTitle));
  setFont(DesignFont());
  setAttribute(Qt::WA_DeleteOnClose, false);
  move(339, 228);
  setFixedSize(382, 156);

  Label1 = new QLabel(QString::fromUtf8(CaptionLabel1), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(8, 20, 101, 13);

  Label2 = new QLabel(QString::fromUtf8(CaptionLabel2), this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(8, 48, 53, 13);

  CompNameEdit = new QLineEdit(this);
  CompNameEdit->setObjectName("CompNameEdit");
  CompNameEdit->setGeometry(120, 16, 145, 21);
  CompNameEdit->setMaxLength(std::numeric_limits<int>::max());  // no limit
  Label1->setBuddy(CompNameEdit);

  CompDescrMemo = new QPlainTextEdit(this);
  CompDescrMemo->setObjectName("CompDescrMemo");
  CompDescrMemo->setGeometry(8, 64, 257, 81);
  CompDescrMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  CompDescrMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  CompDescrMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CompDescrMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CompDescrMemo->setTabChangesFocus(true);
  Label2->setBuddy(CompDescrMemo);

  Button1 = new QPushButton(QString::fromUtf8(CaptionButton1), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(296, 16, 75, 25);
  Button1->setAutoDefault(false);
  Button1->setDefault(false);

  Button2 = new QPushButton(QString::fromUtf8(CaptionButton2), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(296, 120, 75, 25);
  Button2->setAutoDefault(false);
  Button2->setDefault(false);

  setTabOrder(CompNameEdit, CompDescrMemo);
  setTabOrder(CompDescrMemo, Button1);
  setTabOrder(Button1, Button2);

  // Escape presses Button2, as a cancel button does.
  QShortcut *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setObjectName("EscapeShortcut");
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, Button2, &QPushButton::click);

  SaveDlg = new TSaveDialog(this);
  SaveDlg->setObjectName("SaveDlg");
  SaveDlg->Title = QString::fromUtf8(SaveDialogTitle);
  SaveDlg->Filter = QString::fromUtf8(SaveDialogFilter);
  SaveDlg->DefaultExt = QString::fromUtf8(SaveDialogDefaultExt);
  SaveDlg->Options = TSaveDialog::ofHideReadOnly | TSaveDialog::ofNoChangeDir |
                     TSaveDialog::ofPathMustExist | TSaveDialog::ofEnableSizing;

  connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);

  FitLabel(Label1, CompNameEdit->x() - Label1->x() - 4);
  FitLabel(Label2, Button1->x() - Label2->x() - 4);

  CompNameEdit->setFocus(Qt::OtherFocusReason);
}

std::string TMainForm::DescriptionText() const {
  // Raw text keeps every character (toPlainText would turn no-break spaces
  // into spaces); paragraph and line separators are the typed breaks.
  QString text = CompDescrMemo->document()->toRawText();
  text.replace(QChar(QChar::ParagraphSeparator), "\r\n");
  text.replace(QChar(QChar::LineSeparator), "\r\n");
  return text.toStdString();
}

void TMainForm::Button1Click() {
  // Qt must not see an exception leave a slot.
  RunInspectionReportingMemory(this);
}

void TMainForm::Button2Click() { QWidget::close(); }

std::string TMainForm::GetNameText() { return CompNameEdit->text().toStdString(); }

std::string TMainForm::GetDescriptionText() { return DescriptionText(); }

bool TMainForm::ExecuteSaveDialog() { return SaveDlg->Execute(); }

std::string TMainForm::GetFileName() { return QFile::encodeName(SaveDlg->FileName).toStdString(); }

void TMainForm::ShowMessage(const std::string &text) {
  TMessageBox::Show(this, QString::fromStdString(text));
}

void TMainForm::Close() { QWidget::close(); }
