/*
 * Lays out the volume row and passes its input on without applying it. A slider move or a click on
 * the mute box runs the owner's callback; the owner changes its data and returns the result
 * through setVolume and setMute, which are what update the number and the tick.
 */
#include "tressel/ui/widget/edit/volume_widget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "tressel/generated/l10n.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {

namespace {

// Used both as the slider's upper end and as its number of divisions, which gives one step per
// whole volume. applyVolume clamps to the same 128, so the two limits have to change together.
constexpr int kVolumeMax = 128;
constexpr int kBox = 16;
constexpr int kBoxGap = 4;

// The 16 x 16 box image and the word after it; the whole of it is one button.
class MuteToggle : public ImageButton {
public:
    MuteToggle(const QString& word, bool mute, std::function<void()> onPressed, QWidget* parent)
        : ImageButton(measure(word), std::move(onPressed), parent), _word(word), _mute(mute) {
        setFixedSize(measure(word));
    }
    void setMute(bool mute) {
        if (_mute == mute) return;
        _mute = mute;
        update();
    }
    bool mute() const { return _mute; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QString image =
            _mute ? QStringLiteral("assets/images/checkbox_checked.png") : QStringLiteral("assets/images/checkbox_unchecked.png");
        // Dividing by 2.0 keeps the half pixel: in a row 19 high the box starts at 1.5.
        drawImage(painter, QRectF(0, (height() - kBox) / 2.0, kBox, kBox), assetPixmap(image));
        painter.setFont(style::uiFont(12));
        painter.setPen(style::kDarkText);
        painter.drawText(QRect(kBox + kBoxGap, 0, width() - kBox - kBoxGap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _word);
    }

private:
    // Static because the constructor calls it for the base class, before _word exists. It has to
    // use the font that paintEvent uses, or the word would not fit; a word 28 wide gives 16 + 4 +
    // 28 + 1 = 49.
    static QSize measure(const QString& word) {
        const QFontMetrics metrics(style::uiFont(12));
        return {kBox + kBoxGap + metrics.horizontalAdvance(word) + 1, std::max(kBox, metrics.height())};
    }

    QString _word;
    bool _mute;
};

} // namespace

VolumeWidget::VolumeWidget(int volume, bool mute, std::function<void(double)> onVolume, std::function<void()> onMute,
                           int leading, int trailing, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("volumeRow"));
    const S& s = S::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(leading, 0, trailing, 0);
    row->setSpacing(8);
    row->addWidget(_createStyleText(s.sourceVolume(), this));
    _slider = new CustomSlider(volume, std::move(onVolume), 0, kVolumeMax, kVolumeMax, true, this);
    _slider->setFixedWidth(280);
    row->addWidget(_slider);
    _number = _createStyleText(QString::number(volume), this);
    // A fixed width keeps the mute box from shifting when the number goes from one digit to three.
    _number->setFixedWidth(30);
    row->addWidget(_number);
    _mute = new MuteToggle(s.mute(), mute, std::move(onMute), this);
    row->addWidget(_mute);
    row->addStretch();
}

// Each control is written only when it differs, so an owner can call this from the slider's own
// callback without setting the handle again to where it already is.
void VolumeWidget::setVolume(int volume) {
    if (_slider->value() != volume) _slider->setValue(volume);
    const QString text = QString::number(volume);
    if (_number->text() != text) _number->setText(text);
}

// The cast holds because the constructor stores a MuteToggle in _mute and nothing else assigns it.
// The header has only a QWidget pointer, since the class is local to this source file.
void VolumeWidget::setMute(bool mute) { static_cast<MuteToggle*>(_mute)->setMute(mute); }

bool VolumeWidget::muteShown() const { return static_cast<MuteToggle*>(_mute)->mute(); }

} // namespace tressel
