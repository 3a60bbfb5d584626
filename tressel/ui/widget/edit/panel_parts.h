#pragma once
// Small pieces the property panels share: their labels, dividers, text buttons, the tabs of
// their page strips, the frame around a spin box, the rows of their dropdown lists and the Back
// buttons. UI thread only.
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <QSize>
#include <functional>

#include "tressel/ui/widget/parts/control_style.h"

class QVBoxLayout;

namespace tressel {

class CustomSpinBox;
class DialogButton;
class TrackViewportModel;

// The accent of the panels: the selected tab, a button under the pointer or pressed.
inline const QColor kPanelAccent = style::kBlue;

// A one-line 12-pixel label, clipped where it runs out of room.
QLabel* _createStyleText(const QString& text, QWidget* parent);
// A grey line across the panel, `thickness` pixels high.
QWidget* panelDivider(int thickness, QWidget* parent);
// Gives `widget` the panels' white ground.
void setWhiteGround(QWidget* widget);

// A flat button of `size`: white with a grey border and grey text, the accent's border and
// text under the pointer, filled with the accent (white text) while pressed.
class PanelTextButton : public QAbstractButton {
    Q_OBJECT
public:
    PanelTextButton(const QString& label, QSize size, std::function<void()> onPressed, QWidget* parent = nullptr);
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize _size;
};

// One tab of a page strip: its text, drawn in the accent and underlined while selected.
class PageTab : public QAbstractButton {
    Q_OBJECT
public:
    PageTab(const QString& label, int width, std::function<void()> onPressed, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return {_width, kHeight}; }

    static constexpr int kHeight = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _width;
    bool _selected = false;
};

// Adds to `column` a row holding "Back" (of `size`, at the right, `margins` around it), which
// closes the panel: no slice is edited any more. Returns the button.
PanelTextButton* addBackRow(QVBoxLayout* column, TrackViewportModel& viewport, QSize size, QMargins margins,
                            QWidget* parent);

// A plain-text label in the UI font.
QLabel* panelLabel(const QString& text, QWidget* parent, int pixelSize = 12);

// A spin box of `size` inside a 1-pixel grey frame.
class SpinBoxFrame : public QWidget {
    Q_OBJECT
public:
    SpinBoxFrame(CustomSpinBox* box, QSize size, QWidget* parent);
    CustomSpinBox* box() const { return _box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CustomSpinBox* _box;
};

// One row of a dropdown list: blue under the pointer, the current entry's text in blue.
void paintChoiceRow(QPainter& painter, const QRect& rect, const QString& text, bool current, bool hovered);

// "Back" at the bottom right of a panel.
DialogButton* makeBackButton(QWidget* parent);

} // namespace tressel
