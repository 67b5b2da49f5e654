/*
 * Draws a QR code as black squares on white and shows it in a modal dialog. Show builds the dialog
 * on its stack, then either runs it or hands it to the installed shower. The view keeps its own
 * copy of the code and works out the module size anew at each paint, so resizing the dialog
 * rescales the drawing.
 */
#include "app/gui/QrDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/Messages.h"

namespace {

// Modules a side with the quiet zone, and the pixels of one in a hint.
int Side(const CQrCode &code) { return code.Size() + 2 * CQrCode::kQuietZone; }
const int kHintPixels = 6;

std::function<void(TQrDialog &)> &Shower() {
  static std::function<void(TQrDialog &)> shower;
  return shower;
}

}  // namespace

TQrCodeView::TQrCodeView(const CQrCode &code, QWidget *parent) : QWidget(parent), m_Code(code) {
  setObjectName("QrCodeView");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize TQrCodeView::sizeHint() const {
  return QSize(Side(m_Code) * kHintPixels, Side(m_Code) * kHintPixels);
}

QSize TQrCodeView::minimumSizeHint() const {
  // Two device pixels a module at the least, as a phone's camera needs.
  return QSize(Side(m_Code) * 2, Side(m_Code) * 2);
}

void TQrCodeView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // Whole device pixels a module, so that no edge falls between pixels.
  const qreal ratio = devicePixelRatioF();
  const int side = Side(m_Code);
  // The division rounds down to whole pixels. With 29 modules a side in a view of 300 by 300 at
  // ratio 1.5, 450 / 29 gives 15 device pixels, a module of 10, and a margin of (300 - 290) / 2 =
  // 5.
  const int devicePixels = static_cast<int>(qMin(width(), height()) * ratio) / side;
  // A view with less than one device pixel a module stays white.
  if (devicePixels < 1) return;
  const qreal module = devicePixels / ratio;
  const qreal left = (width() - module * side) / 2, top = (height() - module * side) / 2;
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int y = 0; y < m_Code.Size(); y++)
    for (int x = 0; x < m_Code.Size(); x++)
      if (m_Code.IsDark(x, y))
        painter.fillRect(QRectF(left + (x + CQrCode::kQuietZone) * module,
                                top + (y + CQrCode::kQuietZone) * module, module, module),
                         Qt::black);
}

TQrDialog::TQrDialog(const CQrCode &code, QWidget *parent) : QDialog(parent) {
  setObjectName("QrDialog");
  setWindowTitle(QString::fromUtf8(QrDialogTitle));
  View = new TQrCodeView(code, this);
  QLabel *hint = new QLabel(QString::fromUtf8(QrDialogHint), this);
  hint->setWordWrap(true);
  QDialogButtonBox *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QVBoxLayout *layout = new QVBoxLayout(this);
  // The stretch of 1 gives the view the spare height when the dialog grows; hint and buttons have
  // none.
  layout->addWidget(View, 1);
  layout->addWidget(hint);
  layout->addWidget(buttons);
}

void TQrDialog::Show(QWidget *parent, const CQrCode &code) {
  TQrDialog dialog(code, parent);
  if (Shower()) {
    // The dialog is destroyed when Show returns, so the shower must not keep the reference.
    Shower()(dialog);
    return;
  }
  dialog.exec();
}

void TQrDialog::SetShower(std::function<void(TQrDialog &)> shower) { Shower() = std::move(shower); }
