#pragma once
// CustomSlider: a horizontal slider with a 2-pixel track and the program's 12 x 12 handle
// image. `enabled` only chooses the colours (blue and grey, or pale blue and light grey): the
// slider reports presses and drags either way, through `onChanged`, snapped to the divisions
// when there are any. UI thread only.
#include <QWidget>
#include <functional>

namespace tressel {

class CustomSlider : public QWidget {
    Q_OBJECT
public:
    CustomSlider(double value, std::function<void(double)> onChanged, double min, double max, int divisions,
                 bool enabled = true, QWidget* parent = nullptr);

    double value() const { return _value; }
    void setValue(double value);
    void setActive(bool enabled);
    bool isActive() const { return _enabled; }
    void setOnChanged(std::function<void(double)> onChanged) { _onChanged = std::move(onChanged); }
    int divisions() const { return _divisions; }
    // The number of steps the pointer snaps to from now on; 0 for none.
    void setDivisions(int divisions) { _divisions = divisions; }

    // The value the slider reports for a pointer at `x` (widget coordinates).
    double valueAt(double x) const;
    // The x of the handle's centre for `value`.
    double positionOf(double value) const;

    QSize sizeHint() const override { return {160, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void report(double x);

    double _value;
    std::function<void(double)> _onChanged;
    double _min, _max;
    int _divisions;
    bool _enabled;
    bool _dragging = false;
};

} // namespace tressel
