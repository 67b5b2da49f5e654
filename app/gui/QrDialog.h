// TQrDialog: a file's QR code in a window of its own, large, with its quiet
// zone, each module drawn as a square of whole device pixels so that the
// code stays sharp at any scaling. Tests install a shower so that no dialog
// waits for a person.
#ifndef VELMORA_APP_GUI_QRDIALOG_H
#define VELMORA_APP_GUI_QRDIALOG_H

#include <QDialog>
#include <QWidget>
#include <functional>

#include "app/core/QrCode.h"

// The code alone: as large as its widget allows, centred, dark on light.
class TQrCodeView : public QWidget {
 public:
  explicit TQrCodeView(const CQrCode &code, QWidget *parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  CQrCode m_Code;
};

class TQrDialog : public QDialog {
 public:
  TQrDialog(const CQrCode &code, QWidget *parent);
  TQrCodeView *View;

  // Shows the code modally and returns once it was closed.
  static void Show(QWidget *parent, const CQrCode &code);
  // While set, Show hands the dialog, made but not shown, to shower.
  static void SetShower(std::function<void(TQrDialog &)> shower);
};

#endif
