#pragma once
// CoustomDropDownMenu: a white box showing the text form of the current value and a small
// arrow, which opens the list of entries 1 pixel below itself.
//
// With a fixed list height (`menuHeight`) the list is light grey, paints only the rows in
// view, and opens scrolled so that the current value's row is at its top (as far as the list
// can scroll). A disabled dropdown ignores taps and is drawn with a light-grey frame and pale
// text. The owner paints each row and hears the choice through `onSelected`; a choice of the
// current value is reported as well. UI thread only.
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <concepts>
#include <type_traits>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/choice_popup.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

// Text form of a dropdown value: text as it is, numbers in decimal; other types bring a
// `toDropDownText` overload found next to the type.
template <typename T>
QString dropDownText(const T& value) {
    if constexpr (std::is_convertible_v<T, QString>) {
        return QString(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return QString::number(value);
    } else {
        return toDropDownText(value);
    }
}

// The optional arguments of a dropdown.
struct DropDownOptions {
    std::optional<double> menuHeight;  // fixed list height: the list scrolls
    std::optional<double> menuWidth;   // list width; the box's width when absent
    bool enabled = true;
    QRgb borderColor = 0xFF999999;     // frame of the enabled box
};

template <typename T>
class CoustomDropDownMenu : public QWidget {
public:
    using ItemPainter = std::function<void(QPainter& painter, const QRect& rect, const T& item, bool hovered)>;
    using Options = DropDownOptions;

    CoustomDropDownMenu(std::function<void(const T&)> onSelected, double width, double height,
                        std::optional<T> value, QList<T> items, double itemHeight, ItemPainter itemBuilder,
                        Options options = {}, QWidget* parent = nullptr)
        : QWidget(parent),
          _onSelected(std::move(onSelected)),
          _value(std::move(value)),
          _items(std::move(items)),
          _itemHeight(itemHeight),
          _itemBuilder(std::move(itemBuilder)),
          _options(options),
          _popup(this) {
        setFixedSize(int(width), int(height));
        setEnabled(options.enabled);
        _popup.onClosed = [this] { update(); };
    }

    void setValue(std::optional<T> value) {
        _value = std::move(value);
        update();
    }
    const std::optional<T>& value() const { return _value; }
    void setItems(QList<T> items) {
        _items = std::move(items);
        if (_popup.isOpen()) _popup.close();
    }
    const QList<T>& items() const { return _items; }
    void setOnSelected(std::function<void(const T&)> onSelected) { _onSelected = std::move(onSelected); }
    void setBorderColor(QRgb color) {
        _options.borderColor = color;
        update();
    }
    // The text form shown in the closed box; `dropDownText` unless the owner gives one.
    void setTextForm(std::function<QString(const T&)> textForm) {
        _textForm = std::move(textForm);
        update();
    }

    bool isListOpen() const { return _popup.isOpen(); }
    ChoiceList* listView() const { return _popup.list(); }
    void closeList() { _popup.close(); }

    // What a tap on the box does.
    void openList() {
        if (!isEnabled()) return;
        ChoicePopup::Spec spec;
        spec.count = int(_items.size());
        spec.itemHeight = _itemHeight;
        spec.width = _options.menuWidth.value_or(width());
        spec.height = _options.menuHeight;
        spec.gap = 1;
        spec.ground = _options.menuHeight ? style::kListGround : QColor(Qt::white);
        spec.paintRow = [this](QPainter& p, const QRect& r, int i, bool hovered) {
            if (_itemBuilder) _itemBuilder(p, r, _items.at(i), hovered);
        };
        spec.onChosen = [this](int index) { choose(index); };
        ChoiceList* list = _popup.open(spec);
        if (_options.menuHeight && _value) {
            const int index = indexOfValue();
            if (index > 0) list->scrollTo(index * _itemHeight);
        }
        update();
    }

    // Index of the current value in the items, -1 when it is none of them.
    int indexOfValue() const {
        if (!_value) return -1;
        for (int i = 0; i < _items.size(); ++i) {
            if (same(_items.at(i), *_value)) return i;
        }
        return -1;
    }
    // How two entries are compared (`==` unless the owner gives another rule).
    void setSameItem(std::function<bool(const T&, const T&)> sameItem) { _sameItem = std::move(sameItem); }

    QString text() const {
        if (!_value) return {};
        return _textForm ? _textForm(*_value) : dropDownText(*_value);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool enabled = isEnabled();
        painter.fillRect(rect(), Qt::white);
        painter.setPen(enabled ? QColor::fromRgba(_options.borderColor) : style::kLightGrey);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));

        const QPixmap arrow = assetPixmap(QStringLiteral("assets/images/spinbox_down.png"));
        const QRect arrowRect(width() - 8 - 12, (height() - 8) / 2, 12, 8);
        if (!arrow.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(arrowRect, arrow);
        }
        const QRect textRect(8, 0, std::max(0, arrowRect.left() - 4 - 8), height());
        painter.setFont(style::uiFont(12));
        painter.setPen(enabled ? style::kDarkText : style::kDisabledText);
        painter.setClipRect(textRect);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) update();
        QWidget::changeEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        _pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool tap = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        _pressed = false;
        if (tap) openList();
    }

private:
    bool same(const T& a, const T& b) const {
        if (_sameItem) return _sameItem(a, b);
        if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            return false;
        }
    }

    void choose(int index) {
        if (index < 0 || index >= _items.size()) return;
        const T item = _items.at(index);
        QPointer<QWidget> self(this);
        if (_onSelected) {
            auto onSelected = _onSelected;
            onSelected(item);
        }
        if (self) _popup.close();
    }

    std::function<void(const T&)> _onSelected;
    std::optional<T> _value;
    QList<T> _items;
    double _itemHeight;
    ItemPainter _itemBuilder;
    Options _options;
    std::function<QString(const T&)> _textForm;
    std::function<bool(const T&, const T&)> _sameItem;
    bool _pressed = false;
    ChoicePopup _popup;
};

} // namespace tressel
