/*
 * Wraps Qt's stock colour dialog as a plain child widget in a popup with its own confirm and
 * cancel buttons and a row of HSL values. Each change in the stock picker refreshes that row and
 * is passed to the owner's callback. The buttons only set the closing code; they carry no colour.
 */
#include "tressel/ui/widget/dialog/color_picker_dialog.h"

#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "tressel/generated/l10n.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

ColorPickerDialog::ColorPickerDialog(const QColor& start, std::function<void(const QColor&)> onChanged, QWidget* parent)
    : QDialog(parent, Qt::Popup) {
    setObjectName(QStringLiteral("colorPickerDialog"));
    const S& s = S::of(this);
    setStyleSheet(QStringLiteral("#colorPickerDialog{background:white;border:1px solid #999999;}"));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(s.chooseColor(), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(style::uiFont(14));
    column->addWidget(title);
    auto* picker = new QColorDialog(start, this);
    // A QColorDialog is a top-level window by default; this flag makes it an ordinary child that
    // can sit in the layout.
    picker->setWindowFlags(Qt::Widget);
    // The native dialog has to be avoided because it can't be embedded and offers no child line
    // edits for the search below.
    picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    _picker = picker;
    column->addWidget(picker);
    // The hexadecimal field: the stock picker's one line field that is not part of a number box.
    for (QLineEdit* field : picker->findChildren<QLineEdit*>()) {
        // A number box holds an inner line edit whose parent is the box itself, so the parent's
        // type tells the two kinds apart.
        if (!qobject_cast<QAbstractSpinBox*>(field->parentWidget())) field->setFixedWidth(120);
    }
    // The stock picker shows RGB and HSV; the HSL values of the same colour sit below it.
    auto* hslRow = new QHBoxLayout();
    hslRow->setSpacing(6);
    static const char* const kCaptions[3] = {"H:", "S:", "L:"};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(kCaptions[i]), this);
        caption->setTextFormat(Qt::PlainText);
        _hsl[i] = new QLabel(this);
        _hsl[i]->setTextFormat(Qt::PlainText);
        _hsl[i]->setMinimumWidth(28);
        hslRow->addWidget(caption);
        hslRow->addWidget(_hsl[i]);
    }
    hslRow->addStretch(1);
    auto* hslCaption = new QLabel(QStringLiteral("HSL"), this);
    hslCaption->setTextFormat(Qt::PlainText);
    hslRow->insertWidget(0, hslCaption);
    column->addLayout(hslRow);
    // The row is filled by hand because the signal is connected only afterwards. For the same
    // reason the starting colour is not reported to onChanged.
    showHsl(picker->currentColor());
    connect(picker, &QColorDialog::currentColorChanged, this, [this, onChanged = std::move(onChanged)](const QColor& c) {
        showHsl(c);
        // Rebuilding from the three channels gives the owner an opaque RGB colour, whatever form
        // the picker sent.
        if (onChanged) onChanged(QColor(c.red(), c.green(), c.blue()));
    });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _ok = new QPushButton(s.confirm(), this);
    _ok->setStyleSheet(QStringLiteral("QPushButton{color:black;border:1px solid #0078D7;background:white;padding:4px 16px;}"));
    _cancel = new QPushButton(s.cancel(), this);
    _cancel->setStyleSheet(QStringLiteral("QPushButton{color:black;border:1px solid #ADADAD;background:white;padding:4px 16px;}"));
    connect(_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(_cancel, &QPushButton::clicked, this, [this] { done(0); });
    buttons->addWidget(_ok);
    buttons->addWidget(_cancel);
    column->addLayout(buttons);
}

void ColorPickerDialog::setPickerColor(const QColor& color) {
    // The cast holds because the constructor stores nothing but a QColorDialog in _picker. The
    // change signal that follows updates the HSL row and reaches onChanged, just as for a colour
    // picked by hand.
    static_cast<QColorDialog*>(_picker)->setCurrentColor(color);
}

// hslHue() is -1 for a colour without hue, which max() lifts to 0. The grey 128, 128, 128 thus
// shows as 0, 0, 128.
void ColorPickerDialog::showHsl(const QColor& color) {
    const QColor hsl = color.toHsl();
    // A grey has no hue; it shows as 0, as the HSV row does.
    const int values[3] = {std::max(0, hsl.hslHue()), hsl.hslSaturation(), hsl.lightness()};
    for (int i = 0; i < 3; ++i) _hsl[i]->setText(QString::number(values[i]));
}

} // namespace tressel
