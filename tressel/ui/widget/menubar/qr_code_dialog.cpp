/*
 * Lays out a frameless fixed-size dialog by hand and paints its translucent ground; the close
 * button ends it through `done(0)`.
 */
#include "tressel/ui/widget/menubar/qr_code_dialog.h"

#include <QPainter>

#include "tressel/ui/widget/dialog/about_dialog.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {
namespace {

class _QRCloseButton : public ImageButton {
public:
    _QRCloseButton(std::function<void()> onPressed, QWidget* parent)
        : ImageButton(QSize(25, 25), std::move(onPressed), parent) {
        setObjectName(QStringLiteral("qrCodeCloseButton"));
        setFixedSize(25, 25);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPixmap icon = assetPixmap(QStringLiteral("assets/images/dialog_close.png"));
        // The tint is applied to a converted copy, so the shared cached icon keeps its own colours
        // for the other controls.
        if (isHovered()) icon = tintedPixmap(icon, QColor(0xE8, 0x11, 0x23));
        drawImage(painter, QRectF(rect()), icon);
    }
};

} // namespace

QRCodeDialog::QRCodeDialog(const QString& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("qrCodeDialog"));
    // Without this attribute the ground's alpha would not let the window behind show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(340, 320);
    _code = new QrCodeView(link, 270, this);
    // The code lands at x = 35 and y = 25 + 6 = 31, just below the close button, which covers y =
    // 6 to 30.
    _code->move((width() - 270) / 2, (height() - 270) / 2 + 6);
    _close = new _QRCloseButton([this] { done(0); }, this);
    _close->move(width() - 25 - 6, 6);
}

void QRCodeDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE, 0xE0));
}

} // namespace tressel
