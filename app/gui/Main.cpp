/*
 * Builds the window from the shared layout and lends it to the inspection workflow as its user
 * interface. The constructor sets the font, creates the controls as children of the form, which
 * therefore frees them, wires the buttons and fits the label captions near the end, once text and
 * font are set. A press of Button1 hands the form to RunInspectionReportingMemory, which can reach
 * the fields, the save dialog and the messages through the private overrides. Texts cross that
 * boundary as UTF-8, while a file name travels in the file system's encoding. The application
 * object has to exist before the form is made.
 */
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

#include "app/core/QrCode.h"
#include "app/gui/MessageBox.h"
#include "app/gui/QrDialog.h"
#include "app/core/Messages.h"
#include "app/core/WindowLayout.h"
#include "app/gui/SaveDialog.h"

QFont DesignFont() {
  // Fonts with the designed font's metrics come first; the platform's
  // sans-serif font is the last resort. The installed families are looked
  // up in the list of them: matching a missing family would make fontconfig
  // sort every installed font for a fallback, and asking hasFamily resolves
  // each name as an alias through fontconfig first.
  const char *families[] = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"};
  const QStringList installed = QFontDatabase::families();
  QFont font;
  bool found = false;
  for (const char *family : families) {
    // The order of families decides, not that of the installed list: with both Liberation Sans and
    // Arial present, Liberation Sans is taken.
    if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive)) {
      font = QFont(QString::fromLatin1(family));
      found = true;
      break;
    }
  }
  if (!found) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  // Set after the choice, so that the system font, which brings its own size and weight, ends up
  // at the design's 8 points too.
  font.setPointSize(8);
  font.setBold(false);
  font.setItalic(false);
  return font;
}

bool LoadQtTranslations() {
  // Installing a translator does not hand over its ownership; the application as parent keeps it
  // alive while Qt's dialogs look texts up in it, and frees it at the end.
  auto *translator = new QTranslator(QCoreApplication::instance());
  if (translator->load("qtbase_bg", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    return true;
  }
  delete translator;
  return false;
}

namespace {

QRect Rect(const CLayoutRect &rect) { return QRect(rect.Left, rect.Top, rect.Width, rect.Height); }

// Measures the caption in the label's present font, so text and font must be set before the call.
// A Stretch of 100 leaves the font alone.
void FitCaption(QLabel *label, const CLayoutRect &designed, const CLayoutRect &beside) {
  CLabelFit fit = FitLabel(designed, beside, label->fontMetrics().horizontalAdvance(label->text()));
  if (fit.Stretch != 100) {
    QFont font = label->font();
    font.setStretch(fit.Stretch);
    label->setFont(font);
  }
  // The height may grow beyond the design for a taller font but never shrinks, so that letters are
  // not cut at the bottom.
  label->resize(fit.Width, qMax(label->height(), label->sizeHint().height()));
}

}  // namespace

TMainForm::TMainForm(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName("MainForm");
  setWindowTitle(QString::fromUtf8(ApplicationTitle));
  // The labels inherit this font from the form, and FitCaption measures with it.
  setFont(DesignFont());
  // VelmoraRunWindow keeps the form on its stack, so closing the window must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const CMainFormLayout &layout = MainFormLayout;
  move(layout.Form.Left, layout.Form.Top);
  setFixedSize(layout.Form.Width, layout.Form.Height);

  Label1 = new QLabel(QString::fromUtf8(CaptionLabel1), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(Rect(layout.Label1));

  Label2 = new QLabel(QString::fromUtf8(CaptionLabel2), this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(Rect(layout.Label2));

  CompNameEdit = new QLineEdit(this);
  CompNameEdit->setObjectName("CompNameEdit");
  CompNameEdit->setGeometry(Rect(layout.CompNameEdit));
  // QLineEdit would otherwise stop at its default of 32767 characters.
  CompNameEdit->setMaxLength(std::numeric_limits<int>::max());  // no limit
  Label1->setBuddy(CompNameEdit);

  CompDescrMemo = new QPlainTextEdit(this);
  CompDescrMemo->setObjectName("CompDescrMemo");
  CompDescrMemo->setGeometry(Rect(layout.CompDescrMemo));
  CompDescrMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  CompDescrMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  CompDescrMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CompDescrMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab leaves the memo for Button1 instead of typing a tab character; without this the tab order
  // set below would stop here.
  CompDescrMemo->setTabChangesFocus(true);
  Label2->setBuddy(CompDescrMemo);

  Button1 = new QPushButton(QString::fromUtf8(CaptionButton1), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(Rect(layout.Button1));
  Button1->setAutoDefault(false);
  Button1->setDefault(false);

  Button2 = new QPushButton(QString::fromUtf8(CaptionButton2), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(Rect(layout.Button2));
  Button2->setAutoDefault(false);
  Button2->setDefault(false);

  setTabOrder(CompNameEdit, CompDescrMemo);
  setTabOrder(CompDescrMemo, Button1);
  setTabOrder(Button1, Button2);

  // Escape presses Button2, as a cancel button does.
  QShortcut *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setObjectName("EscapeShortcut");
  // Works whichever control of the window has the focus. The click goes through Button2's own
  // signal, so the key and the mouse take the same path.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, Button2, &QPushButton::click);

  SaveDlg = new TSaveDialog(this);
  SaveDlg->setObjectName("SaveDlg");
  SaveDlg->Title = QString::fromUtf8(SaveDialogTitle);
  SaveDlg->Filter = QString::fromUtf8(SaveDialogFilter);
  SaveDlg->DefaultExt = QString::fromUtf8(SaveDialogDefaultExt);
  // ofOverwritePrompt is left out, so CreateDialog turns off the file dialog's own question about
  // replacing a file; ofPathMustExist makes Execute check the folder.
  SaveDlg->Options = TSaveDialog::ofHideReadOnly | TSaveDialog::ofNoChangeDir |
                     TSaveDialog::ofPathMustExist | TSaveDialog::ofEnableSizing;

  connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);

  FitCaption(Label1, layout.Label1, layout.CompNameEdit);
  // Label2 may grow up to Button1's left edge: 296 - 8 - 4 = 284 pixels, against a designed width
  // of 53.
  FitCaption(Label2, layout.Label2, layout.Button1);

  CompNameEdit->setFocus(Qt::OtherFocusReason);
}

std::string TMainForm::DescriptionText() const {
  // Raw text keeps every character (toPlainText would turn no-break spaces
  // into spaces); paragraph and line separators are the typed breaks.
  QString text = CompDescrMemo->document()->toRawText();
  // Separators stand between blocks, not after the last one: "a", Enter, "b" gives "a\r\nb", and
  // an empty memo gives an empty string.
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

// Encoded as the file system expects, not necessarily as UTF-8; ShowWritten has to decode such a
// name before showing it.
std::string TMainForm::GetFileName() { return QFile::encodeName(SaveDlg->FileName).toStdString(); }

void TMainForm::ShowMessage(const std::string &text) {
  TMessageBox::Show(this, QString::fromStdString(text));
}

// Where the build makes QR codes, the success message offers the file as
// one: for a machine whose file leaves by a phone's camera.
void TMainForm::ShowWritten(const std::string &text, const std::string &fileName) {
  const QString message = QString::fromStdString(text);
  if (!QrCodeAvailable()) {
    TMessageBox::Show(this, message);
    return;
  }
  // The offer itself shows the success message, so a declined one needs no further box.
  if (!TMessageBox::Offer(this, message, QString::fromUtf8(CaptionQrButton))) return;
  CQrCode code;
  CStatus status = MakeSavedFileQrCode(fileName, &code);
  if (!status.IsOk()) {
    // The message is built in UTF-8, so the name goes from the file system's encoding through
    // QString first.
    std::string path = QFile::decodeName(QByteArray::fromStdString(fileName)).toStdString();
    TMessageBox::Show(this,
                      QString::fromStdString(MsgQrRefused("„" + path + "“", ReasonText(status))));
    return;
  }
  TQrDialog::Show(this, code);
}

void TMainForm::Close() { QWidget::close(); }
