#pragma once
// CustomSpinBox: the program's integer field with up and down arrows.
//
// Its rules decide what may be typed (the input filter), which value the owner hears while the
// user types (`_checkValue`: clamped to the range and moved down onto the step grid through the
// initial value), and how the text is put right: one second after an edit that was off the
// range or the grid, and when the field loses focus (`onEditFinished`). The owner draws the
// frame around it and sets the shown value with `setValue`; the spin box keeps no state of the
// application. Space, Z, Y and Enter typed here never reach the application's shortcuts.
// UI thread only.
#include <QLineEdit>
#include <QValidator>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "tressel/ui/widget/parts/control_timer.h"

namespace tressel {

// What may be typed into a spin box with the range min..max.
class SpinBoxInputFilter : public QValidator {
    Q_OBJECT
public:
    SpinBoxInputFilter(int min, int max, QObject* parent = nullptr) : QValidator(parent), _min(min), _max(max) {}
    static bool accepts(const QString& text, int min, int max);
    State validate(QString& input, int& pos) const override;
    void setRange(int min, int max) {
        _min = min;
        _max = max;
    }

private:
    int _min, _max;
};

// The named arguments of a spin box.
struct CustomSpinBoxOptions {
    bool enabled = true;
    std::function<void(int)> onEditFinished;
};

class CustomSpinBox : public QWidget {
    Q_OBJECT
public:
    using Options = CustomSpinBoxOptions;

    CustomSpinBox(int min, int max, std::function<void(int)> onChanged, std::optional<int> step, int value,
                  Options options = {}, QWidget* parent = nullptr);
    ~CustomSpinBox() override;

    int min() const { return _min; }
    int max() const { return _max; }
    int step() const { return _step; }
    int base() const { return _base; }
    // The integer in the field's text (0 while the text holds none).
    int value() const;
    // Shows `value` without reporting it (the owner's current value after a rebuild).
    void setValue(int value);
    QString text() const;
    void setText(const QString& text);
    void setOnEditFinished(std::function<void(int)> onEditFinished) { _onEditFinished = std::move(onEditFinished); }
    // A new range for what may be typed and what is reported from now on; the text shown stays
    // until the next edit puts it right.
    void setRange(int min, int max);

    QLineEdit* lineEdit() const { return _edit; }
    QWidget* upArrow() const { return _up; }
    QWidget* downArrow() const { return _down; }
    bool arrowPressed() const { return _arrowPressed; }
    bool fixPending() const { return _fixTimer && _fixTimer->isActive(); }

    // The value reported for `text`; schedules the fix-up when the text is off the range or
    // the grid, and cancels a pending one otherwise.
    int _checkValue(const QString& text);
    // The fix-up: rewrites the text to the value `_checkValue` reported, without reporting.
    void _performDelayedAction();
    void _cancelDelay();

    QSize sizeHint() const override { return {65, 26}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int textValue(const QString& text);
    int snapped(int v) const;
    void arrowDown();
    void arrowTapped(int direction);
    void focusLost();

    int _min, _max, _step, _base;
    std::function<void(int)> _onChanged;
    std::function<void(int)> _onEditFinished;
    QLineEdit* _edit;
    QWidget* _up;
    QWidget* _down;
    SpinBoxInputFilter* _filter;
    bool _arrowPressed = false;
    std::unique_ptr<ControlTimer> _fixTimer;
};

} // namespace tressel
