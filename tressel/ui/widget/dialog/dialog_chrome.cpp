/*
 * Draws the frameless dialogs' box, title bar and buttons by hand instead of leaving them to the
 * platform style. A dialog derives from FramedDialog and may call titledColumn once to get its
 * main layout with the bar already in place. A click on the close box travels as the bar's
 * closeRequested signal, and whoever built the bar decides what closing means.
 */
#include "tressel/ui/widget/dialog/dialog_chrome.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "tressel/runtime/asset_path.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {
namespace {

// The title bar's close button: the close icon at 20 in 30 x 30, red under the pointer.
class TitleCloseButton : public ImageButton {
public:
    TitleCloseButton(std::function<void()> onPressed, QWidget* parent)
        : ImageButton(QSize(30, 30), std::move(onPressed), parent) {
        setObjectName(QStringLiteral("dialogCloseButton"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPixmap icon = assetPixmap(QStringLiteral("assets/images/dialog_close.png"));
        // The icon is tinted white only over the red fill; the 5-pixel offset centres 20 pixels in
        // 30.
        if (isHovered()) {
            painter.fillRect(rect(), QColor(0xE8, 0x11, 0x23));
            icon = tintedPixmap(icon, Qt::white);
        }
        drawImage(painter, QRectF(5, 5, 20, 20), icon);
    }
};

} // namespace

FramedDialog::FramedDialog(QSize size, QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setFixedSize(size);
    setAutoFillBackground(false);
}

void FramedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the
    // shrink the right and bottom edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Installs the column as the dialog's own layout, and a widget can hold just one, so a dialog that
// lays itself out must not call this as well. Callers append their content to the returned column.
QVBoxLayout* FramedDialog::titledColumn(const QString& title, bool divided) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* bar = new DialogTitleBar(title, 30, 10, 5, true, this);
    // done(0) bypasses reject(), so a dialog that refuses reject() still closes from here. One
    // that must route the close box elsewhere builds its own DialogTitleBar, as
    // ExportProgressDialog does.
    connect(bar, &DialogTitleBar::closeRequested, this, [this] { done(0); });
    column->addWidget(bar);
    if (divided) {
        auto* divider = new QFrame(this);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background:#DDDDDD;"));
        column->addWidget(divider);
    }
    return column;
}

DialogTitleBar::DialogTitleBar(const QString& title, int height, int leftGap, int iconGap, bool closable,
                               QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(leftGap, 0, 0, 0);
    row->setSpacing(0);
    auto* icon = new QLabel(this);
    icon->setFixedSize(18, 18);
    icon->setScaledContents(true);
    icon->setPixmap(assetPixmap(QStringLiteral("assets/images/icon.png")));
    row->addWidget(icon);
    row->addSpacing(iconGap);
    _title = new QLabel(title, this);
    // Plain text keeps a title containing markup characters from being rendered as rich text.
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(style::uiFont(12));
    QPalette pal = _title->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    _title->setPalette(pal);
    row->addWidget(_title);
    row->addStretch(1);
    // Without a close box _close stays null, and closeButton() returns that null.
    if (closable) {
        _close = new TitleCloseButton([this] { emit closeRequested(); }, this);
        row->addWidget(_close);
    }
}

DialogButton::DialogButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    setFont(style::uiFont(12));
    setMinimumSize(80, 30);
    // Hover tracking repaints the button when the pointer enters or leaves, which the underMouse()
    // test in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could then
    // click one.
    setAutoDefault(false);
}

QSize DialogButton::sizeHint() const {
    // 24 pixels of padding in total: a 100-pixel label asks for 124, a 40-pixel one for the
    // minimum of 80.
    const int labelWidth = fontMetrics().horizontalAdvance(text()) + 24;
    return {std::max(80, labelWidth), 30};
}

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor face = style::kButtonFace, border = style::kButtonBorder;
    // Pressed is tested first because the pointer is normally still over the button while it is
    // held down.
    if (isDown()) {
        face = style::kButtonPressedFace;
        border = style::kButtonPressedBorder;
    } else if (underMouse()) {
        face = style::kButtonHoverFace;
        border = style::kButtonHoverBorder;
    }
    painter.fillRect(rect(), face);
    painter.setPen(border);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace tressel
