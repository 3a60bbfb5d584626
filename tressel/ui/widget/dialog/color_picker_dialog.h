#pragma once
// ColorPickerDialog: the program's colour picker. An HSV picker with a hue slider, no alpha,
// the values as RGB and HSV, a row with the same colour's HSL values (hue 0 to 359, saturation
// and lightness 0 to 255, the scales of the other rows) that follows every change, and a
// hexadecimal field 120 pixels wide; OK (code 1) and Cancel (code 0). Every change
// of the choice is reported at once, so an owner keeps the colour the user reached even when
// the picker is cancelled. Closes on a click beside it. Opened with openDialog and awaited.
// UI thread only.
#include <QColor>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace tressel {

class ColorPickerDialog : public QDialog {
    Q_OBJECT
public:
    ColorPickerDialog(const QColor& start, std::function<void(const QColor&)> onChanged, QWidget* parent);
    QWidget* picker() const { return _picker; }
    QPushButton* okButton() const { return _ok; }
    QPushButton* cancelButton() const { return _cancel; }
    void setPickerColor(const QColor& color);
    // The HSL values shown: hue, saturation, lightness.
    QLabel* hslValue(int index) const { return _hsl[index]; }

private:
    void showHsl(const QColor& color);

    QWidget* _picker = nullptr;
    QLabel* _hsl[3] = {};
    QPushButton* _ok = nullptr;
    QPushButton* _cancel = nullptr;
};

} // namespace tressel
