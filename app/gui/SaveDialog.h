// TSaveDialog: asks where to save a file, with the settings of a classic
// save dialog: a title, one filter written "description|pattern", a default
// extension added to a name typed without one, and options. It remembers the
// last confirmed file name while the program runs.
#ifndef VELMORA_APP_GUI_SAVEDIALOG_H
#define VELMORA_APP_GUI_SAVEDIALOG_H

#include <QObject>
#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

class TSaveDialog : public QObject {
  Q_OBJECT

 public:
  enum Option {
    ofHideReadOnly = 1,
    ofNoChangeDir = 2,
    ofPathMustExist = 4,
    ofEnableSizing = 8,
    ofOverwritePrompt = 16
  };

  explicit TSaveDialog(QWidget *owner);

  // Modal; true when the user confirmed a file name, now in FileName.
  bool Execute();

  QString Title;
  QString Filter;
  QString DefaultExt;
  int Options;
  QString FileName;

  // A dialog configured from the settings, as Execute shows it.
  QFileDialog *CreateDialog() const;
  // name with DefaultExt appended when its last component has no extension.
  QString ApplyDefaultExt(const QString &name) const;

  // While set, Execute asks typer instead of a person. The name comes in
  // as the dialog would offer it (FileName, or after a warning the name
  // just typed); typer returns false for a cancel, or true with the name
  // "typed" into the dialog.
  static void SetTyper(std::function<bool(TSaveDialog *, QString *)> typer);

 private:
  QWidget *m_Owner;
};

#endif
