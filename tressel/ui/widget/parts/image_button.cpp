/*
 * Turns mouse events into one callback and a hover flag, and paints the picture that fits the
 * state. ImageButton handles entering, leaving, press and release; the derived buttons hold their
 * pictures or state, choose in paintEvent and draw through drawImage. A change of hover or state
 * is stored and followed by update(), so the painting comes later, from the event loop.
 */
#include "tressel/ui/widget/parts/image_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

// The whole pixmap is stretched to fill `rect` whatever its proportions: a 48x48 picture in a
// 24x24 rectangle is halved. A null pixmap draws nothing.
void drawImage(QPainter& painter, const QRectF& rect, const QPixmap& pixmap) {
    if (pixmap.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

ImageButton::ImageButton(QSize size, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), _onPressed(std::move(onPressed)), _size(size) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::setButtonSize(QSize size) {
    // sizeHint() answers with `_size` while the fixed size binds the layout, so the two change
    // together.
    _size = size;
    setFixedSize(size);
}

void ImageButton::enterEvent(QEnterEvent*) {
    _hovered = tracksHover();
    update();
}

void ImageButton::leaveEvent(QEvent*) {
    _hovered = false;
    update();
}

void ImageButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A button that stops tracking while disabled would otherwise look hovered until the
        // pointer left. Enabling it again under the pointer does not set the flag; the next enter
        // event does.
        if (!tracksHover()) _hovered = false;
        update();
    }
    QWidget::changeEvent(event);
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
    // Another button clears the flag, so left down, right down, left up makes no click.
    _down = event->button() == Qt::LeftButton;
    event->accept();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
    // The position is rounded first: in a button 24 wide, x = 23.4 becomes 23 and is inside, x =
    // 23.6 becomes 24 and is outside.
    const bool tap = _down && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _down = false;
    if (tap) pressed();
}

void ImageButton::pressed() {
    if (auto onPressed = _onPressed) onPressed();  // the owner may delete this button
}

CustomCheckBox::CustomCheckBox(bool checked, QSize size, std::function<void()> onPressed, QWidget* parent)
    : ImageButton(size, std::move(onPressed), parent), _checked(checked) {}

// Does not run the callback, so the owner can pass its new state back from within `onPressed`
// without a loop.
void CustomCheckBox::setChecked(bool checked) {
    _checked = checked;
    update();
}

void CustomCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap image = assetPixmap(_checked ? QStringLiteral("assets/images/black_checkbox_checked.png")
                                               : QStringLiteral("assets/images/black_checkbox_unchecked.png"));
    drawImage(painter, rect(), tintedPixmap(image, isHovered() ? style::kBlue : QColor(Qt::black)));
}

SelectableButton::SelectableButton(QSize size, QPixmap image, QPixmap hoverImage, QPixmap selectedImage,
                                   bool selected, std::function<void()> onPressed, QWidget* parent)
    : ImageButton(size, std::move(onPressed), parent),
      _image(std::move(image)),
      _hoverImage(std::move(hoverImage)),
      _selectedImage(std::move(selectedImage)),
      _selected(selected) {}

void SelectableButton::setSelected(bool selected) {
    _selected = selected;
    update();
}

void SelectableButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected || isHovered()) {
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(ground, style::kLightBlue);
    }
    // Selection wins over hovering for the picture, though the ground is the same for both.
    drawImage(painter, rect(), _selected ? _selectedImage : isHovered() ? _hoverImage : _image);
}

StyledIconButton::StyledIconButton(QSize size, QPixmap image, QPixmap hoverImage, std::function<void()> onPressed,
                                   const QString& tooltip, QWidget* parent)
    : ImageButton(size, std::move(onPressed), parent), _image(std::move(image)), _hoverImage(std::move(hoverImage)) {
    if (!tooltip.isEmpty()) setToolTip(tooltip);
}

void StyledIconButton::setImages(QPixmap image, QPixmap hoverImage) {
    _image = std::move(image);
    _hoverImage = std::move(hoverImage);
    update();
}

void StyledIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawImage(painter, rect(), isHovered() ? _hoverImage : _image);
}

} // namespace tressel
