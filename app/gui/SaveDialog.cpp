/*
 * Asks for a file name in a loop until one is accepted or the user cancels. Each round gets a name
 * from a fresh QFileDialog or from the installed typer, then completes it with the default
 * extension and makes it absolute. If the folder is required but missing, a warning appears and
 * the next round starts from that name. FileName changes on success alone, so a cancel keeps the
 * last confirmed one.
 */
#include "app/gui/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/core/Messages.h"
#include "app/gui/MessageBox.h"

namespace {

std::function<bool(TSaveDialog *, QString *)> &Typer() {
  static std::function<bool(TSaveDialog *, QString *)> typer;
  return typer;
}

// "Description (*.si)|*.si" becomes Qt's "Description (*.si)".
QString QtFilter(const QString &filter) {
  int bar = filter.indexOf('|');
  if (bar < 0) return filter;
  QString description = filter.left(bar);
  QString pattern = filter.mid(bar + 1);
  // A description that already names the pattern is used as it is, or the pattern would appear
  // twice.
  if (description.contains("(" + pattern + ")")) return description;
  return description + " (" + pattern + ")";
}

}  // namespace

TSaveDialog::TSaveDialog(QWidget *owner) : QObject(owner), Options(0), m_Owner(owner) {}

QFileDialog *TSaveDialog::CreateDialog() const {
  QFileDialog *dialog = new QFileDialog(m_Owner, Title);
  dialog->setObjectName("SaveDlgWindow");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(QtFilter(Filter));
  dialog->setDefaultSuffix(DefaultExt);
  QFileDialog::Options options;
  if (!(Options & ofOverwritePrompt)) options |= QFileDialog::DontConfirmOverwrite;
  dialog->setOptions(options);
  dialog->setSizeGripEnabled(Options & ofEnableSizing);
  if (!FileName.isEmpty()) dialog->selectFile(FileName);
  return dialog;
}

QString TSaveDialog::ApplyDefaultExt(const QString &name) const {
  if (DefaultExt.isEmpty() || name.isEmpty()) return name;
  QFileInfo info(name);
  // Looks at the last component alone: with DefaultExt "si", "v1.2/report" becomes
  // "v1.2/report.si", while "report.txt" stays.
  if (!info.fileName().contains('.')) return name + "." + DefaultExt;
  return name;
}

bool TSaveDialog::Execute() {
  // After a warning the dialog opens again on the name just typed.
  QString retry;
  for (;;) {
    QString typed = retry.isEmpty() ? FileName : retry;
    if (Typer()) {
      if (!Typer()(this, &typed)) return false;
    } else {
      QFileDialog *dialog = CreateDialog();
      // Replaces the selection CreateDialog made from FileName.
      if (!retry.isEmpty()) dialog->selectFile(retry);
      bool accepted = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
      if (accepted) typed = dialog->selectedFiles().first();
      delete dialog;
      if (!accepted) return false;
    }
    // A typer's name has not passed through QFileDialog and its default suffix, so the extension
    // is applied here for both sources.
    QString name = QFileInfo(ApplyDefaultExt(typed)).absoluteFilePath();
    if ((Options & ofPathMustExist) && !QFileInfo(name).absoluteDir().exists()) {
      std::string folder = QDir::toNativeSeparators(QFileInfo(name).absolutePath()).toStdString();
      TMessageBox::Show(m_Owner, QString::fromStdString(MsgFolderMissing(folder)));
      retry = name;
      continue;
    }
    FileName = name;
    return true;
  }
}

void TSaveDialog::SetTyper(std::function<bool(TSaveDialog *, QString *)> typer) {
  Typer() = std::move(typer);
}
