#pragma once
// StyledRadioButton: a 14 x 14 radio image, an 8-pixel gap and a 12-pixel label. Stands for
// `value`; it is chosen when `value` equals the owner's `groupValue`. A tap while enabled
// reports `value`, also when it is already chosen. The label stands on one line unless the
// owner gives it a width to wrap within. UI thread only.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <functional>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {

// The radio image for a state; shared by every value type.
inline QString radioImagePath(bool chosen, bool enabled, bool hovered) {
    if (chosen) {
        return enabled ? QStringLiteral("assets/images/radio_check.png")
                       : QStringLiteral("assets/images/radio_check_disabled.png");
    }
    return enabled && hovered ? QStringLiteral("assets/images/radio_hover.png")
                              : QStringLiteral("assets/images/radio_default.png");
}

template <typename T>
class StyledRadioButton : public ImageButton {
public:
    StyledRadioButton(const QString& text, bool enabled, T value, T groupValue, std::function<void(const T&)> onChanged,
                      QWidget* parent = nullptr)
        : ImageButton(measure(text), nullptr, parent),
          _text(text),
          _value(std::move(value)),
          _groupValue(std::move(groupValue)),
          _onChanged(std::move(onChanged)) {
        setEnabled(enabled);
    }

    void setGroupValue(T groupValue) {
        _groupValue = std::move(groupValue);
        update();
    }
    void setOnChanged(std::function<void(const T&)> onChanged) { _onChanged = std::move(onChanged); }
    // Breaks the label into lines within `width` (image and gap included) and takes the height
    // the lines need: a label longer in one language than another is then never cut off.
    void wrapWithin(int width) {
        _wrapped = true;
        const QRect lines = QFontMetrics(style::uiFont(12))
                                .boundingRect(QRect(0, 0, std::max(1, width - kTextLeft), 1 << 20), kWrapFlags, _text);
        setButtonSize({std::min(width, kTextLeft + lines.width() + 1), std::max(16, lines.height())});
    }
    bool isChosen() const { return _value == _groupValue; }
    QString imagePath() const { return radioImagePath(isChosen(), isEnabled(), isHovered()); }

protected:
    bool tracksHover() const override { return isEnabled(); }
    void pressed() override {
        if (!isEnabled() || !_onChanged) return;
        auto onChanged = _onChanged;
        const T value = _value;
        onChanged(value);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF image(0, (height() - 14) / 2.0, 14, 14);
        drawImage(painter, image, assetPixmap(imagePath()));
        painter.setFont(style::uiFont(12));
        painter.setPen(isEnabled() ? style::kDarkText : style::kDisabledText);
        painter.drawText(QRectF(kTextLeft, 0, width() - kTextLeft, height()),
                         _wrapped ? kWrapFlags : Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _text);
    }

private:
    static constexpr int kTextLeft = 14 + 8;
    static constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

    static QSize measure(const QString& text) {
        const QFontMetrics metrics(style::uiFont(12));
        return {kTextLeft + metrics.horizontalAdvance(text) + 1, std::max(16, metrics.height())};
    }

    QString _text;
    T _value;
    T _groupValue;
    std::function<void(const T&)> _onChanged;
    bool _wrapped = false;
};

} // namespace tressel
