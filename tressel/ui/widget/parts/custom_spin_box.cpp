/*
 * Combines a text field with two arrows to edit an integer within limits and on a step grid. Typed
 * text passes the input filter, then _checkValue, which tells the owner the corrected value at
 * once but leaves the text alone; a one-second timer later writes the correction into the field.
 * Arrow taps change the text and notify directly. Leaving the field ends the edit, unless an arrow
 * press caused it, which the shared _arrowPressed flag records.
 */
#include "tressel/ui/widget/parts/custom_spin_box.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/text_field_key_filter.h"

namespace tressel {
namespace {

using namespace std::chrono_literals;

// Remainder from 0 to step - 1, also for negative differences.
long long floorMod(long long a, long long step) {
    // C++ gives the remainder the sign of the dividend: -3 % 5 is -3, which becomes 2 here. The
    // step must be positive.
    const long long r = a % step;
    return r < 0 ? r + step : r;
}

// One arrow: never takes the focus, so pressing it leaves the focus where it is.
class SpinArrow : public QWidget {
public:
    SpinArrow(const QString& image, std::function<void()> onDown, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), _image(image), _onDown(std::move(onDown)), _onTap(std::move(onTap)) {
        setFixedSize(12, 12);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!isEnabled()) painter.setOpacity(0.4);
        drawImage(painter, rect(), assetPixmap(_image));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton) return;
        _down = true;
        // Runs at the press, before any tap is known, so the owner can mark focus changes that
        // happen until the release.
        _onDown();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left press and release that both lie on this arrow count as a tap.
        const bool tap = _down && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        _down = false;
        if (tap) _onTap();
    }

private:
    QString _image;
    std::function<void()> _onDown, _onTap;
    bool _down = false;
};

} // namespace

bool SpinBoxInputFilter::accepts(const QString& text, int min, int max) {
    if (text.isEmpty()) return true;
    // Lets the user begin a negative number; it counts as 0 until digits follow.
    if (min < 0 && text == QLatin1String("-")) return true;
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]*$"));
    if (!pattern.match(text).hasMatch()) return false;
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok) return false;  // a sign alone, or too long to be a number
    // With a minimum of 1 or more, smaller numbers must pass, because they may be the start of a
    // valid one: with minimum 10, typing 15 goes through 1. Above the maximum, more digits cannot
    // help, so that is refused at once.
    if (min < 1 && v < min) return false;
    return v <= max;
}

QValidator::State SpinBoxInputFilter::validate(QString& input, int&) const {
    // Never Intermediate: a refused keystroke does not reach the text, and everything let through
    // is corrected later by the timer.
    return accepts(input, _min, _max) ? Acceptable : Invalid;
}

// The starting value is also the origin of the step grid: value 3 with step 5 allows 3, 8, 13 and
// so on within the limits. It is shown as given, without a check.
CustomSpinBox::CustomSpinBox(int min, int max, std::function<void(int)> onChanged, std::optional<int> step, int value,
                             Options options, QWidget* parent)
    : QWidget(parent),
      _min(min),
      _max(max),
      // A step below 1 leaves no grid to move onto (and would divide by zero): use 1.
      _step(step && *step >= 1 ? *step : 1),
      _base(value),
      _onChanged(std::move(onChanged)),
      _onEditFinished(std::move(options.onEditFinished)) {
    _edit = new QLineEdit(QString::number(value), this);
    _edit->setFrame(false);
    _edit->setFont(style::uiFont(12));
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #333333; }"
                                        "QLineEdit:disabled { color: #B0B0B0; }"));
    _filter = new SpinBoxInputFilter(min, max, this);
    _edit->setValidator(_filter);
    _edit->installEventFilter(this);
    TextFieldKeyFilter::install(_edit);
    // textEdited comes only from the user's edits, not from setText, so corrections and values set
    // from code do not come back through here.
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int v = _checkValue(text);
        if (auto onChanged = _onChanged) onChanged(v);
    });

    _up = new SpinArrow(QStringLiteral("assets/images/spinbox_up.png"), [this] { arrowDown(); },
                        [this] { arrowTapped(+1); }, this);
    _down = new SpinArrow(QStringLiteral("assets/images/spinbox_down.png"), [this] { arrowDown(); },
                          [this] { arrowTapped(-1); }, this);

    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addStretch();
    arrows->addWidget(_up);
    arrows->addWidget(_down);
    arrows->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 2, 0);
    row->setSpacing(2);
    row->addWidget(_edit, 1);
    row->addLayout(arrows);

    setEnabled(options.enabled);
}

// The timer's callback holds this object, so a pending correction must not fire any more.
CustomSpinBox::~CustomSpinBox() { _cancelDelay(); }

int CustomSpinBox::textValue(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("-")) return 0;
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok) return 0;
    // Text longer than an int can hold is limited to the int range instead of wrapping around.
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

int CustomSpinBox::value() const { return textValue(_edit->text()); }

void CustomSpinBox::setValue(int value) { _edit->setText(QString::number(value)); }

void CustomSpinBox::setRange(int min, int max) {
    // Leaves the shown text alone; the new limits take effect at the next check, arrow tap or
    // pending correction.
    _min = min;
    _max = max;
    _filter->setRange(min, max);
}

QString CustomSpinBox::text() const { return _edit->text(); }

void CustomSpinBox::setText(const QString& text) { _edit->setText(text); }

int CustomSpinBox::snapped(int v) const {
    const long long r = std::clamp(v, _min, _max);
    // Rounds down to the grid. With base 3, step 5 and minimum 0, 11 becomes 8, while 1 first
    // becomes -2 and is then raised to 3. The arithmetic is in long long because the differences
    // can exceed an int.
    long long s = r - floorMod(r - _base, _step);
    // Moving down onto the grid may step past the minimum when the minimum itself is off the
    // grid; the next grid value up is then the smallest allowed one.
    if (s < _min) s += _step;
    // Needed when no grid value lies within the limits: base 3, step 5 and limits 4 to 6 lead to
    // 8, which is cut to 6.
    return int(std::clamp<long long>(s, _min, _max));
}

int CustomSpinBox::_checkValue(const QString& text) {
    const int v = textValue(text);
    // Each edit restarts the wait, so the text is not changed while the user is still typing. With
    // limits 10 to 99 and step 1, typing 1 reports 10 and starts the timer; adding 5 in time stops
    // it and reports 15.
    _cancelDelay();
    const long long off = floorMod((long long)v - _base, _step);
    if (v < _min || v > _max || off != 0) {
        if (!_fixTimer) _fixTimer = ControlTimer::create();
        _fixTimer->start(1s, false, [this] { _performDelayedAction(); });
    }
    return snapped(v);
}

void CustomSpinBox::_performDelayedAction() {
    // Reads the field afresh, because the text may have been changed from code or by an arrow
    // since the timer started.
    const int v = textValue(_edit->text());
    const int s = snapped(v);
    if (v != s) _edit->setText(QString::number(s));
}

void CustomSpinBox::_cancelDelay() {
    // The timer is created only when a correction is first needed, so it may still be null.
    if (_fixTimer) _fixTimer->stop();
}

void CustomSpinBox::arrowDown() {
    // Tells focusLost() that a loss of focus during this press is not the end of the edit.
    if (isEnabled()) _arrowPressed = true;
}

void CustomSpinBox::arrowTapped(int direction) {
    if (!isEnabled()) return;
    const long long v = textValue(_edit->text());
    // Added in long long so that a value near the int limits cannot overflow before it is clamped:
    // 98 plus step 5 with maximum 100 gives 100.
    const int n = int(std::clamp<long long>(v + (long long)direction * _step, _min, _max));
    _edit->setText(QString::number(n));
    _edit->setFocus(Qt::OtherFocusReason);
    // The arrows never take the focus, so by now any focus change this press caused is over.
    // Keeping the flag would swallow the next real loss of focus (and the edit's undo step).
    _arrowPressed = false;
    // setText does not emit textEdited, so the owner has to be told here.
    if (auto onChanged = _onChanged) onChanged(n);
}

void CustomSpinBox::focusLost() {
    if (!_arrowPressed) {
        if (_edit->text().isEmpty() || _edit->text() == QLatin1String("-")) _edit->setText(QStringLiteral("0"));
        // The owner gets the corrected value now, while the field may follow a second later: with
        // minimum 1 an emptied field shows 0, reports 1 and then changes to 1.
        const int s = _checkValue(_edit->text());
        if (auto onEditFinished = _onEditFinished) onEditFinished(s);
    }
    _arrowPressed = false;
}

bool CustomSpinBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && event->type() == QEvent::FocusOut) {
        // Another window becoming active leaves the field focused inside its own window.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) focusLost();
    }
    // The event is only observed here; the field still has to handle its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

} // namespace tressel
