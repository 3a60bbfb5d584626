#pragma once
// CustomComboBox: a face drawn by its owner that opens a list of the owner's items below it.
//
// The owner paints the closed face (told whether it is highlighted: pointer over it or list
// open) and each row (told whether the pointer is over it), and hears the choice through
// `onSelected`. Without `onSelected` the combo box never opens. The list is white with a grey
// frame, 2 pixels below the face, as wide as the face, and closes on a choice, on a press
// beside it, when opened again, or with the combo box. UI thread only.
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "tressel/ui/widget/parts/choice_popup.h"

namespace tressel {

template <typename T>
class CustomComboBox : public QWidget {
public:
    using ButtonPainter = std::function<void(QPainter& painter, const QRect& rect, bool highlighted)>;
    using ItemPainter = std::function<void(QPainter& painter, const QRect& rect, const T& item, bool hovered)>;

    CustomComboBox(ButtonPainter buttonBuilder, QList<T> items, double itemHeight, ItemPainter itemBuilder,
                   std::function<void(const T&)> onSelected = {}, QWidget* parent = nullptr)
        : QWidget(parent),
          _buttonBuilder(std::move(buttonBuilder)),
          _items(std::move(items)),
          _itemHeight(itemHeight),
          _itemBuilder(std::move(itemBuilder)),
          _onSelected(std::move(onSelected)),
          _popup(this) {
        setAttribute(Qt::WA_Hover);
        _popup.onClosed = [this] { update(); };
    }

    void setItems(QList<T> items) {
        _items = std::move(items);
        if (_popup.isOpen()) _popup.close();
    }
    const QList<T>& items() const { return _items; }
    void setOnSelected(std::function<void(const T&)> onSelected) { _onSelected = std::move(onSelected); }

    bool isHovered() const { return _hovered; }
    bool isListOpen() const { return _popup.isOpen(); }
    ChoiceList* listView() const { return _popup.list(); }
    void closeList() { _popup.close(); }

    // What a tap on the face does.
    void openList() {
        if (!_onSelected) return;
        ChoicePopup::Spec spec;
        spec.count = int(_items.size());
        spec.itemHeight = _itemHeight;
        spec.width = width();
        spec.gap = 2;
        spec.ground = Qt::white;
        spec.paintRow = [this](QPainter& p, const QRect& r, int i, bool hovered) {
            if (_itemBuilder) _itemBuilder(p, r, _items.at(i), hovered);
        };
        spec.onChosen = [this](int index) { choose(index); };
        _popup.open(spec);
        update();
    }

    QSize sizeHint() const override { return {120, 24}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (_buttonBuilder) _buttonBuilder(painter, rect(), _hovered || _popup.isOpen());
    }
    void enterEvent(QEnterEvent*) override {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        _hovered = false;
        update();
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

    ButtonPainter _buttonBuilder;
    QList<T> _items;
    double _itemHeight;
    ItemPainter _itemBuilder;
    std::function<void(const T&)> _onSelected;
    bool _hovered = false;
    bool _pressed = false;
    ChoicePopup _popup;
};

} // namespace tressel
