#include "tressel/ui/widget/dialog/color_picker_dialog.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    picker->setWindowFlags(Qt::Widget);
    picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    connect(picker, &QColorDialog::currentColorChanged, this, [onChanged = std::move(onChanged)](const QColor& c) {
        if (onChanged) onChanged(QColor(c.red(), c.green(), c.blue()));
    });
    _picker = picker;
    column->addWidget(picker);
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
    static_cast<QColorDialog*>(_picker)->setCurrentColor(color);
}

} // namespace tressel
