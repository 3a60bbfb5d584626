#pragma once
// Base of the program's small image buttons: a press (release inside) calls `onPressed`, and a
// hover flag follows the pointer between entering and leaving. UI thread only.
#include <QWidget>
#include <functional>

namespace tressel {

class ImageButton : public QWidget {
    Q_OBJECT
public:
    ImageButton(QSize size, std::function<void()> onPressed, QWidget* parent = nullptr);

    bool isHovered() const { return _hovered; }
    void setOnPressed(std::function<void()> onPressed) { _onPressed = std::move(onPressed); }
    QSize sizeHint() const override { return _size; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Whether hovering counts (radio buttons ignore the pointer while disabled).
    virtual bool tracksHover() const { return true; }
    virtual void pressed();
    // For buttons whose size follows their content.
    void setButtonSize(QSize size);

    std::function<void()> _onPressed;

private:
    QSize _size;
    bool _hovered = false;
    bool _down = false;
};

// CustomCheckBox: the black check-box image for `checked`, tinted blue under the pointer. The
// owner inverts its own state in `onPressed` and passes the new one back.
class CustomCheckBox : public ImageButton {
    Q_OBJECT
public:
    CustomCheckBox(bool checked, QSize size, std::function<void()> onPressed, QWidget* parent = nullptr);
    void setChecked(bool checked);
    bool isChecked() const { return _checked; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _checked;
};

// SelectableButton: a flat image toggle with rounded corners, light blue behind it while
// selected or under the pointer.
class SelectableButton : public ImageButton {
    Q_OBJECT
public:
    SelectableButton(QSize size, QPixmap image, QPixmap hoverImage, QPixmap selectedImage, bool selected,
                     std::function<void()> onPressed, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap _image, _hoverImage, _selectedImage;
    bool _selected;
};

// StyledIconButton: an image button without inner margin, its hover image under the pointer.
class StyledIconButton : public ImageButton {
    Q_OBJECT
public:
    StyledIconButton(QSize size, QPixmap image, QPixmap hoverImage, std::function<void()> onPressed,
                     const QString& tooltip = {}, QWidget* parent = nullptr);
    void setImages(QPixmap image, QPixmap hoverImage);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap _image, _hoverImage;
};

// Draws `pixmap` scaled into `rect` with smooth filtering.
void drawImage(QPainter& painter, const QRectF& rect, const QPixmap& pixmap);

} // namespace tressel
