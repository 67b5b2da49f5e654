// The window, offscreen. Message boxes and the save dialog are answered by
// the tests, so nothing waits for a person.
#include "app/gui/Main.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QImage>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/Messages.h"
#include "app/core/QrCode.h"
#include "app/core/TextForm.h"
#include "app/gui/MessageBox.h"
#include "app/gui/QrDialog.h"
#include "app/gui/SaveDialog.h"
#include "base/BasicStream.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/RefusingHeap.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempDir.h"

namespace {

// Shows a real TMainForm for each test and answers its dialogs from code. Message texts collect in
// Messages; the save dialog is answered with Typed, and its openings are counted in Dialogs. A
// fake platform and a valid seal key are in place while a test runs, so a click on Button1 can go
// all the way to a file in Dir.
class MainForm : public ::testing::Test {
 protected:
  MainForm() : m_Key("HARDWARE_SEAL_KEY", "TestKey12345678"), m_Scoped(&m_Fake) {
    TMessageBox::SetAnswerer([this](const QString &text) { Messages << text; });
    TSaveDialog::SetTyper([this](TSaveDialog *dialog, QString *name) {
      // Counted before the answer is chosen, so cancelled and repeated openings are included.
      Dialogs++;
      SeenFileName = dialog->FileName;
      Offered = *name;
      // Reopened on a name after a warning: a person would now cancel.
      if (Typed.isEmpty() || *name != dialog->FileName) return false;
      *name = Typed;
      return true;
    });
    Form.show();
    // QApplication::focusWidget() gives nothing without an active window, and the focus and tab
    // order test depends on it.
    Form.activateWindow();
    QApplication::setActiveWindow(&Form);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }
  // Both callbacks are static and capture this, so they are cleared before the members they write
  // to are destroyed.
  ~MainForm() override {
    TMessageBox::SetAnswerer(nullptr);
    TSaveDialog::SetTyper(nullptr);
  }

  TempDir Dir;
  TMainForm Form;
  QStringList Messages;
  // The path to answer the save dialog with; while it is empty the dialog counts as cancelled.
  QString Typed;
  // The dialog's FileName when it opened, taken before any answer, which shows what was remembered
  // from an earlier save.
  QString SeenFileName;
  QString Offered;  // the name the dialog last opened on
  int Dialogs = 0;

 private:
  ScopedEnv m_Key;
  FakePlatform m_Fake;
  // Declared after m_Fake, whose address it takes, so it is built later and destroyed first.
  ScopedPlatform m_Scoped;
};

QString Utf8(const char *text) { return QString::fromUtf8(text); }

}  // namespace

TEST_F(MainForm, CaptionsAndObjectNames) {
  EXPECT_EQ(Utf8("Велмора хардуерен инспектор"), Form.windowTitle());
  EXPECT_EQ(Utf8("Име на компютъра:"), Form.Label1->text());
  EXPECT_EQ(Utf8("Описание:"), Form.Label2->text());
  EXPECT_EQ(Utf8("Преглед..."), Form.Button1->text());
  EXPECT_EQ(Utf8("Изход"), Form.Button2->text());
  EXPECT_TRUE(Form.CompNameEdit->text().isEmpty());
  EXPECT_TRUE(Form.CompDescrMemo->toPlainText().isEmpty());
  for (const char *name :
       {"Label1", "CompNameEdit", "Label2", "CompDescrMemo", "Button1", "Button2"})
    EXPECT_NE(nullptr, Form.findChild<QWidget *>(name)) << name;
  EXPECT_NE(nullptr, Form.findChild<TSaveDialog *>("SaveDlg"));
  EXPECT_GE(Form.CompNameEdit->maxLength(), 32767);  // no limit
}

// CaptionsAndObjectNames fixes the wording itself; this test ties the window to the shared
// constants, so a caption typed separately into the form would show up once the two differ.
TEST_F(MainForm, CaptionsComeFromTheTexts) {
  EXPECT_EQ(Utf8(ApplicationTitle), Form.windowTitle());
  EXPECT_EQ(Utf8(CaptionLabel1), Form.Label1->text());
  EXPECT_EQ(Utf8(CaptionLabel2), Form.Label2->text());
  EXPECT_EQ(Utf8(CaptionButton1), Form.Button1->text());
  EXPECT_EQ(Utf8(CaptionButton2), Form.Button2->text());
  EXPECT_EQ(Utf8(SaveDialogTitle), Form.SaveDlg->Title);
  EXPECT_EQ(Utf8(SaveDialogFilter), Form.SaveDlg->Filter);
}

// Qt's default would cut the name at 32,767 characters.
TEST_F(MainForm, LongNameReachesTheFileWhole) {
  std::string name(40000, 'n');
  Form.CompNameEdit->setText(QString::fromStdString(name));
  // QLineEdit shortens text over its maximum length without an error, so the length is checked
  // before the file is.
  EXPECT_EQ(name.size(), static_cast<size_t>(Form.CompNameEdit->text().size()));
  Typed = QString::fromStdString(Dir.Path("long.si"));
  Form.Button1->click();
  ASSERT_EQ(1, Messages.size());
  EXPECT_EQ(Utf8(MsgWritten), Messages[0]);
  // The position must be 0, so the name's line opens the file, and the ";" right after the name
  // shows that none of its 40,000 characters was lost.
  EXPECT_EQ(0u, ReadFile(Dir.Path("long.si")).find("( MachineName=" + name + ";\r\n"));
}

// Qt's own dialogs speak Bulgarian once its translations are in.
TEST(QtTranslations, SaveDialogButtonsInBulgarian) {
  ASSERT_TRUE(LoadQtTranslations()) << "qtbase_bg.qm (qt6-translations-l10n) is not installed";
  EXPECT_EQ(Utf8("Отказ"), QCoreApplication::translate("QPlatformTheme", "Cancel"));
  // translate() returns the source text when it finds no translation, so any other result shows
  // that one was found. The exact wording is left to Qt.
  EXPECT_NE("Save", QCoreApplication::translate("QPlatformTheme", "Save"));
}

TEST_F(MainForm, Geometry) {
  EXPECT_EQ(QSize(382, 156), Form.size());
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(QSize(382, 156), Form.minimumSize());
  EXPECT_EQ(QSize(382, 156), Form.maximumSize());
  struct Case {
    QWidget *widget;
    QRect rect;
  } cases[] = {
      {Form.Label1, QRect(8, 20, 101, 13)},         {Form.Label2, QRect(8, 48, 53, 13)},
      {Form.CompNameEdit, QRect(120, 16, 145, 21)}, {Form.CompDescrMemo, QRect(8, 64, 257, 81)},
      {Form.Button1, QRect(296, 16, 75, 25)},       {Form.Button2, QRect(296, 120, 75, 25)},
  };
  // Labels depend on the installed font, so only their position and a least width are fixed; the
  // other controls must match the design exactly.
  for (const Case &c : cases) {
    QLabel *label = qobject_cast<QLabel *>(c.widget);
    if (label == nullptr) {
      EXPECT_EQ(c.rect, c.widget->geometry()) << c.widget->objectName().toStdString();
      continue;
    }
    // Labels keep their place and grow to their caption when the font is wider.
    EXPECT_EQ(c.rect.topLeft(), label->pos());
    EXPECT_GE(label->width(), c.rect.width());
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
        << "clipped: " << label->objectName().toStdString();
    // 120 is the left edge of CompNameEdit. Label1 starts at 8 and so has 112 pixels before it
    // would touch the edit.
    EXPECT_LE(label->x() + label->width(), 120) << "overlaps the name field";
  }
  Qt::WindowFlags flags = Form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(8, Form.font().pointSize());
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, Form.CompDescrMemo->verticalScrollBarPolicy());
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, Form.CompDescrMemo->horizontalScrollBarPolicy());
  // Long lines wrap on the screen only; WrappedLinesGetNoBreak checks that no line break gets into
  // the text.
  EXPECT_EQ(QPlainTextEdit::WidgetWidth, Form.CompDescrMemo->lineWrapMode());
  // With neither flag set, Qt does not pick this button as the one that Enter presses in a dialog.
  EXPECT_FALSE(Form.Button1->isDefault());
  EXPECT_FALSE(Form.Button1->autoDefault());
}

TEST_F(MainForm, FocusAndTabOrder) {
  EXPECT_EQ(Form.CompNameEdit, QApplication::focusWidget());
  // The list ends with the field that had the focus at the start, so the order is shown to be a
  // closed ring. It also needs Tab to leave the memo and not be typed into it.
  QWidget *expected[] = {Form.CompDescrMemo, Form.Button1, Form.Button2, Form.CompNameEdit};
  for (QWidget *next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(next, QApplication::focusWidget()) << next->objectName().toStdString();
  }
}

TEST_F(MainForm, EscapeAndButton2Close) {
  QTest::keyClick(Form.CompNameEdit, Qt::Key_Escape);
  EXPECT_FALSE(Form.isVisible());
  Form.show();
  Form.Button2->click();
  EXPECT_FALSE(Form.isVisible());
  // Closing by either way asks nothing and warns of nothing.
  EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(MainForm, SaveDialogSettings) {
  TSaveDialog *dlg = Form.SaveDlg;
  EXPECT_EQ(Utf8("Създаване на файл с хардуерна конфигурация"), dlg->Title);
  EXPECT_EQ(Utf8("Хардуерна конфигурация (*.si)|*.si"), dlg->Filter);
  EXPECT_EQ("si", dlg->DefaultExt);
  EXPECT_TRUE(dlg->FileName.isEmpty());
  // Neither the settings nor the QFileDialog made from them, checked further down, asks before
  // overwriting.
  EXPECT_FALSE(dlg->Options & TSaveDialog::ofOverwritePrompt);
  EXPECT_TRUE(dlg->Options & TSaveDialog::ofPathMustExist);
  // The dialog built here is deleted by the test once its settings have been compared.
  QFileDialog *dialog = dlg->CreateDialog();
  EXPECT_EQ(dlg->Title, dialog->windowTitle());
  EXPECT_EQ(QFileDialog::AcceptSave, dialog->acceptMode());
  EXPECT_EQ(QStringList{Utf8("Хардуерна конфигурация (*.si)")}, dialog->nameFilters());
  EXPECT_EQ("si", dialog->defaultSuffix());
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  delete dialog;

  // An extension is added only where the last path component has none: the dot in "/a.b/pc"
  // belongs to the folder, so ".si" is still added, while "pc.txt" keeps its own.
  struct Case {
    const char *typed;
    const char *name;
  } cases[] = {{"/a/pc", "/a/pc.si"},
               {"/a/pc.txt", "/a/pc.txt"},
               {"/a.b/pc", "/a.b/pc.si"},
               {"/a/pc.si", "/a/pc.si"}};
  for (const Case &c : cases) EXPECT_EQ(Utf8(c.name), dlg->ApplyDefaultExt(Utf8(c.typed)));
}

TEST_F(MainForm, SuccessWritesFileAndCloses) {
  Form.CompNameEdit->insert(Utf8("ПК 7"));  // keyClicks takes ASCII only
  QTest::keyClicks(Form.CompDescrMemo, "AB");
  QTest::keyClick(Form.CompDescrMemo, Qt::Key_Return);
  QTest::keyClicks(Form.CompDescrMemo, "CD");
  QTest::keyClick(Form.CompDescrMemo, Qt::Key_Return);
  QTest::keyClicks(Form.CompDescrMemo, "EF");
  // The memo's line ends come out as CR LF, with none added after the last line.
  EXPECT_EQ("AB\r\nCD\r\nEF", Form.DescriptionText());
  Typed = QString::fromStdString(Dir.Path("machine"));  // no extension typed
  Form.Button1->click();
  ASSERT_EQ(1, Messages.size());
  EXPECT_EQ(Utf8(MsgWritten), Messages[0]);
  EXPECT_FALSE(Form.isVisible());
  // The path was typed without an extension, and the file is found under ".si". Its text is in
  // Windows-1251, one byte a letter, so the two Cyrillic letters of the name are CF CA.
  std::string bytes = ReadFile(Dir.Path("machine.si"));
  EXPECT_EQ(
      0u, bytes.find("( MachineName=\xCF\xCA 7;\r\n( MachineDescr=AB\r\nCD\r\nEF;\r\n( Hardware="));
  // The dialog keeps the completed name, not the one typed, and offers it the next time.
  EXPECT_EQ(QString::fromStdString(Dir.Path("machine.si")), Form.SaveDlg->FileName);
}

// What zbarimg reads in a picture (its text alone), empty where it reads
// nothing or is not installed.
std::string Scanned(const std::string &png) {
  // Error output is dropped, so a missing program gives an empty text just as an unreadable
  // picture does. The caller has to tell the two apart.
  std::string command = "zbarimg --quiet --raw '" + png + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::string();
  std::string text;
  char buffer[4096];
  // The text of a code can be longer than one buffer, so it is read in pieces until fread returns
  // 0, at the end of the output or on an error.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The success message offers the file as a QR code; the code on the screen,
// read by an independent reader, gives back the file's exact bytes.
TEST_F(MainForm, SuccessOffersTheFileAsAQrCode) {
  if (!QrCodeAvailable()) GTEST_SKIP() << "this build makes no QR codes";
  QStringList offers;
  // Returning true accepts the offer. With a chooser set, the success text goes to it and not to
  // the answerer, which is why Messages stays empty below.
  TMessageBox::SetChooser([&](const QString &text) {
    offers << text;
    return true;
  });
  QImage picture;
  // The picture is taken inside the callback, while the dialog is on the screen, and kept in a
  // variable that outlives it.
  TQrDialog::SetShower([&](TQrDialog &dialog) {
    dialog.resize(420, 520);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    picture = dialog.View->grab().toImage();
  });
  Form.CompNameEdit->insert(Utf8("ПК 7"));
  QTest::keyClicks(Form.CompDescrMemo, "Room 3");
  Typed = QString::fromStdString(Dir.Path("machine"));
  Form.Button1->click();
  // The fixture's destructor resets only its own two callbacks. These capture locals of this test,
  // so they are cleared here, ahead of the ASSERT lines that may return early.
  TMessageBox::SetChooser(nullptr);
  TQrDialog::SetShower(nullptr);
  ASSERT_EQ(1, offers.size());
  EXPECT_EQ(Utf8(MsgWritten), offers[0]);
  EXPECT_TRUE(Messages.isEmpty());
  EXPECT_FALSE(Form.isVisible());
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(picture.save(QString::fromStdString(Dir.Path("code.png"))));
  const std::string bytes = ReadFile(Dir.Path("machine.si"));
  std::string scanned = Scanned(Dir.Path("code.png"));
  // An empty result is excused only when the shell cannot find the reader. If it is installed and
  // read nothing, the comparison below fails.
  if (scanned.empty() && std::system("command -v zbarimg >/dev/null") != 0)
    GTEST_SKIP() << "zbarimg is not installed";
  EXPECT_EQ(QrPayload(EncodeTextForm(bytes)), scanned);
  std::string back;
  // The payload may be an address with the text form at its end, so decoding starts from the
  // prefix.
  std::string text = scanned.substr(scanned.find("VELMORA-SI1:"));
  ASSERT_TRUE(DecodeTextForm(text, &back, 1u << 20).IsOk());
  EXPECT_TRUE(back == bytes);
}

// A file too large for one code: the window says so, with the size and
// the limit, and closes as after any save.
TEST_F(MainForm, FileTooLargeForOneCodeSaysSo) {
  if (!QrCodeAvailable()) GTEST_SKIP() << "this build makes no QR codes";
  TMessageBox::SetChooser([](const QString &) { return true; });
  bool shown = false;
  TQrDialog::SetShower([&](TQrDialog &) { shown = true; });
  Form.CompNameEdit->insert("pc");
  std::string noise;
  uint32_t x = 2463534242u;
  // Random letters out of 26 carry about 4.7 bits each, so deflate cannot get 4000 of them much
  // below 2,350 bytes. That is still over kMaxFileBytes, which is 2247, so neither the stored nor
  // the packed form fits.
  for (int i = 0; i < 4000; i++) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    noise += static_cast<char>('A' + x % 26);
  }
  Form.CompDescrMemo->setPlainText(QString::fromStdString(noise));
  Typed = QString::fromStdString(Dir.Path("large.si"));
  Form.Button1->click();
  TMessageBox::SetChooser(nullptr);
  TQrDialog::SetShower(nullptr);
  EXPECT_FALSE(shown);
  // The chooser took the success text, so the one message here is the refusal. It must name the
  // limit and the path of the file, which was saved all the same.
  ASSERT_EQ(1, Messages.size());
  EXPECT_NE(-1, Messages[0].indexOf(QString::number(CQrCode::kMaxFileBytes)))
      << Messages[0].toStdString();
  EXPECT_NE(-1, Messages[0].indexOf(QString::fromStdString(Dir.Path("large.si"))));
  EXPECT_FALSE(Form.isVisible());
}

// Takes one window through a missing name, a cancelled dialog, a missing folder and at last a good
// save, so each failure must leave it usable for the next step.
TEST_F(MainForm, ErrorsKeepTheWindowAndTexts) {
  Form.Button1->click();  // no name
  ASSERT_EQ(1, Messages.size());
  EXPECT_EQ(Utf8(MsgNameMissing), Messages[0]);
  // The name is checked before the dialog opens, so nobody picks a file only to be sent back.
  EXPECT_EQ(0, Dialogs);

  QTest::keyClicks(Form.CompNameEdit, "PC");
  QTest::keyClicks(Form.CompDescrMemo, "notes");
  Form.Button1->click();  // cancelled: silent
  EXPECT_EQ(1, Messages.size());
  EXPECT_EQ(1, Dialogs);

  Typed = QString::fromStdString(Dir.Path("missing/x.si"));
  Form.Button1->click();  // the folder does not exist
  EXPECT_EQ(2, Messages.size());
  EXPECT_EQ(Utf8(MsgFolderMissing(Dir.Path("missing")).c_str()), Messages.last());
  EXPECT_EQ(3, Dialogs);  // opened again, on the name just typed
  // The dialog reopens on the rejected path. That differs from its FileName, which is how the
  // typer knows to cancel instead of giving the same answer for ever.
  EXPECT_EQ(Typed, Offered);
  EXPECT_TRUE(Form.isVisible());

  Typed = QString::fromStdString(Dir.Path("x.si"));
  Form.Button1->click();
  EXPECT_EQ(Utf8(MsgWritten), Messages.last());
  EXPECT_EQ("PC", Form.CompNameEdit->text());
  EXPECT_EQ("notes", Form.CompDescrMemo->toPlainText());
  EXPECT_FALSE(Form.isVisible());
}

TEST_F(MainForm, RemembersTheLastFileName) {
  QTest::keyClicks(Form.CompNameEdit, "PC");
  Typed = QString::fromStdString(Dir.Path("first.si"));
  Form.Button1->click();
  Form.show();
  // An empty Typed cancels the second dialog, so SeenFileName can only come from what the first
  // save left behind.
  Typed.clear();
  Form.Button1->click();
  EXPECT_EQ(QString::fromStdString(Dir.Path("first.si")), SeenFileName);
}

TEST_F(MainForm, RefusedCharacterAndSealKey) {
  Form.CompNameEdit->insert(Utf8("PC ✓"));
  Typed = QString::fromStdString(Dir.Path("x.si"));
  Form.Button1->click();
  ASSERT_EQ(1, Messages.size());
  EXPECT_TRUE(Messages[0].contains(Utf8("„✓“")));
  // The check mark has no place in Windows-1251, and this is found before a file name is asked
  // for.
  EXPECT_EQ(0, Dialogs);

  Form.CompNameEdit->setText("PC");
  {
    // Replaces the fixture's valid key for this one click; the block ends before the results are
    // checked.
    ScopedEnv badKey("HARDWARE_SEAL_KEY", "short");
    Form.Button1->click();
  }
  ASSERT_EQ(2, Messages.size());
  EXPECT_EQ(Utf8(MsgInspectionFailed) + "\n" + Utf8(MsgSealKeyInvalid), Messages[1]);
  EXPECT_TRUE(Form.isVisible());
  // The folder has to be empty, so a failed inspection leaves neither the file nor a temporary
  // one.
  EXPECT_EQ(0u, Dir.Count());
}

TEST_F(MainForm, OutOfMemoryLeavesTheWindowOpen) {
  QTest::keyClicks(Form.CompNameEdit, "PC");
  Typed = QString::fromStdString(Dir.Path("x.si"));
  {
    // Allocations are refused only during the click. The block must end before the checks, which
    // build strings of their own.
    RefusingHeap refusing(RefusingHeap::Everything);
    Form.Button1->click();
  }
  EXPECT_TRUE(Form.isVisible());
  ASSERT_EQ(1, Messages.size());
  EXPECT_EQ(Utf8(MsgOutOfMemory), Messages[0]);
  EXPECT_EQ(0u, Dir.Count());
}

TEST_F(MainForm, WrappedLinesGetNoBreak) {
  // 200 + 1 + 50 characters make 251, far wider than the memo, so the line wraps on the screen. A
  // break written for the wrap would change the length.
  Form.CompDescrMemo->setPlainText(QString(200, 'w') + " " + QString(50, 'x'));
  std::string text = Form.DescriptionText();
  EXPECT_EQ(std::string::npos, text.find('\r'));
  EXPECT_EQ(251u, text.size());
  // QPlainTextEdit::toPlainText() turns U+00A0 into an ordinary space, so a DescriptionText that
  // relied on it alone would fail here.
  Form.CompDescrMemo->setPlainText(Utf8("a\u00A0b\n\n"));  // no-break space kept, empty lines stay
  EXPECT_EQ(
      "a\xC2\xA0"
      "b\r\n\r\n",
      Form.DescriptionText());
}

TEST_F(MainForm, FullDiskShowsTheWriteError) {
  ScratchMount disk(64);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteFile(disk.Path("pc.si"), "previous");
  Form.CompNameEdit->setText("PC");
  // The text is made long enough to overflow the small disk, so the write fails after the name,
  // the folder and the inspection have all passed.
  Form.CompDescrMemo->setPlainText(QString(200000, 'd'));
  Typed = QString::fromStdString(disk.Path("pc.si"));
  Form.Button1->click();
  ASSERT_EQ(1, Messages.size());
  // The second line of the same box names the file and the system's reason.
  EXPECT_EQ(Utf8(MsgWriteFailed) + "\n" + Typed + ": " + Utf8(std::strerror(ENOSPC)), Messages[0]);
  EXPECT_TRUE(Form.isVisible());
  // The earlier file must survive whole with nothing beside it: a failed save may neither cut it
  // short nor leave a partial copy.
  EXPECT_EQ("previous", ReadFile(disk.Path("pc.si")));
  EXPECT_EQ(1u, disk.Count());
}

TEST_F(MainForm, WriteErrorNamesThePathAndTheReason) {
  // A pipe where the file should go is refused, not replaced.
  ASSERT_EQ(0, mkfifo(Dir.Path("pc.si").c_str(), 0644));
  Form.CompNameEdit->setText("PC");
  Typed = QString::fromStdString(Dir.Path("pc.si"));
  Form.Button1->click();
  ASSERT_EQ(1, Messages.size());
  QStringList lines = Messages[0].split('\n');
  ASSERT_EQ(2, lines.size()) << Messages[0].toStdString();
  EXPECT_EQ(Utf8(MsgWriteFailed), lines[0]);
  // Only the start of the second line is compared, so more text may follow the reason.
  EXPECT_TRUE(lines[1].startsWith(Typed + Utf8(": не е обикновен файл"))) << lines[1].toStdString();
  EXPECT_TRUE(Form.isVisible());
  struct stat st;
  // lstat reports on the entry itself without following a link, so this proves that the pipe is
  // still in its place.
  ASSERT_EQ(0, lstat(Dir.Path("pc.si").c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(1u, Dir.Count());
}

int main(int argc, char **argv) {
  // Qt chooses its platform plugin while QApplication is being constructed, so the variable must
  // be set first. The tests have their own main because widgets need a QApplication to exist
  // before them.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
