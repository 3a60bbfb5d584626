/*
 * Pointer events drive this widget: entering records the hover and, if enabled, builds a tip
 * label; leaving removes it, and both repaint so that the tint follows. The tip is a child of the
 * top-level window, which lets it extend beyond the small icon. A QPointer tracks it and becomes
 * null if the window deletes the label first.
 */
#include "tressel/ui/widget/dialog/help_widget.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

HelpWidget::HelpWidget(const QString& text, bool enabled, QWidget* parent)
    : QWidget(parent), _text(text), _enabled(enabled) {
    setFixedSize(22, 22);
    setAttribute(Qt::WA_Hover);
}

// The tip belongs to the window, so it would stay on screen after the icon's destruction if it
// were not removed here.
HelpWidget::~HelpWidget() { hideTip(); }

QString HelpWidget::imagePath() const {
    return _enabled ? QStringLiteral("assets/images/link_to_help_hover.png")
                    : QStringLiteral("assets/images/link_to_help.png");
}

void HelpWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Disabled is tested first because _hovered is also set on a disabled icon.
    QColor tint = !_enabled ? QColor(0xC8, 0xC8, 0xC8) : (_hovered ? QColor(0x46, 0xA1, 0xFF) : QColor(0x9C, 0x9C, 0x9C));
    const QPixmap image = tintedPixmap(assetPixmap(imagePath()), tint);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), image);
}

void HelpWidget::enterEvent(QEnterEvent*) {
    _hovered = true;
    if (_enabled) showTip();
    update();
}

void HelpWidget::leaveEvent(QEvent*) {
    _hovered = false;
    hideTip();
    update();
}

void HelpWidget::showTip() {
    hideTip();
    QWidget* top = window();
    auto* tip = new QLabel(_text, top);
    tip->setTextFormat(Qt::PlainText);
    tip->setAlignment(Qt::AlignCenter);
    tip->setFont(style::uiFont(12));
    // Clicks and moves pass through to whatever the tip covers.
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setStyleSheet(QStringLiteral("QLabel{background:white;color:#333333;border:1px solid #CCCCCC;"
                                      "padding:4px 8px;}"));
    auto* shadow = new QGraphicsDropShadowEffect(tip);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 40));
    tip->setGraphicsEffect(shadow);
    tip->adjustSize();
    // In window coordinates, an icon at (100, 40) gives (100 + 11, 40 + 22) = (111, 62).
    const QPoint anchor = mapTo(top, QPoint(width() / 2, height()));
    tip->move(anchor);
    tip->show();
    tip->raise();
    _tip = tip;
}

void HelpWidget::hideTip() {
    // Deletion waits for the event loop, but clearing _tip makes tooltip() return null at once.
    if (_tip) _tip->deleteLater();
    _tip = nullptr;
}

} // namespace tressel
