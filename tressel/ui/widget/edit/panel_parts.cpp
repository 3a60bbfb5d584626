/*
 * Builds and paints the small widgets that the property panels share. The factory functions hand
 * each new widget its parent, so Qt deletes it with the panel. The two button classes run the
 * callback given at construction when Qt reports a click, and paint themselves from state read at
 * that moment: pressed, hovered or selected.
 */
#include "tressel/ui/widget/edit/panel_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"

namespace tressel {

QLabel* _createStyleText(const QString& text, QWidget* parent) {
    QLabel* label = panelLabel(text, parent);
    // Without wrapping, a long text stays on one line and is cut by the row.
    label->setWordWrap(false);
    // Clipped rather than widening the row.
    label->setMinimumWidth(1);
    return label;
}

QWidget* panelDivider(int thickness, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(thickness);
    // A plain child widget paints no ground of its own; without this the palette colour set below
    // would not show.
    line->setAutoFillBackground(true);
    QPalette ground = line->palette();
    ground.setColor(QPalette::Window, style::kLightGrey);
    line->setPalette(ground);
    return line;
}

void setWhiteGround(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette ground = widget->palette();
    ground.setColor(QPalette::Window, Qt::white);
    widget->setPalette(ground);
}

PanelTextButton* addBackRow(QVBoxLayout* column, TrackViewportModel& viewport, QSize size, QMargins margins,
                            QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->addStretch(1);
    // The lambda keeps a reference to `viewport`, which must outlive the button.
    auto* back = new PanelTextButton(S::of(parent).back(), size, [&viewport] { viewport.setEditingSlice(nullptr); },
                                     parent);
    row->addWidget(back);
    column->addLayout(row);
    return back;
}

PanelTextButton::PanelTextButton(const QString& label, QSize size, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), _size(size) {
    setText(label);
    setFixedSize(size);
    setFont(style::uiFont(12));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover); // repainted as the pointer comes and goes
    // An empty callback is allowed: the click then does nothing.
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

void PanelTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on whole pixels: a width of 60 gives a frame
    // from 0.5 to 59.5, whose stroke covers pixels 0 to 59. On the bare rectangle, antialiasing
    // would smear it and the widget's edge would cut it.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool down = isDown();
    const QColor edge = down || underMouse() ? kPanelAccent : style::kGrey;
    painter.setPen(edge);
    painter.setBrush(down ? kPanelAccent : QColor(Qt::white));
    painter.drawRoundedRect(frame, 2, 2);
    painter.setPen(down ? QColor(Qt::white) : edge);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

PageTab::PageTab(const QString& label, int width, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), _width(width) {
    setText(label);
    setFixedSize(width, kHeight);
    setFont(style::uiFont(14));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A click does not select the tab by itself; the callback's owner has to call setSelected.
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

void PageTab::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

void PageTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(_selected ? kPanelAccent : style::kDarkText);
    // The text is centred above the two bottom rows in both states, so it does not jump when the
    // underline appears.
    painter.drawText(rect().adjusted(0, 0, 0, -2), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (_selected) painter.fillRect(QRect(0, height() - 2, width(), 2), kPanelAccent);
}

QLabel* panelLabel(const QString& text, QWidget* parent, int pixelSize) {
    auto* label = new QLabel(text, parent);
    // Left to detect the format, QLabel would render a text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::uiFont(pixelSize));
    label->setStyleSheet(QStringLiteral("color: #333333;"));
    return label;
}

SpinBoxFrame::SpinBoxFrame(CustomSpinBox* box, QSize size, QWidget* parent) : QWidget(parent), _box(box) {
    setFixedSize(size);
    auto* layout = new QHBoxLayout(this);
    // Keeps the spin box off the outermost pixels, where paintEvent draws the frame. Adding the
    // box to the layout also makes it a child of this widget.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(box);
}

void SpinBoxFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(isEnabled() ? style::kGrey : style::kLightGrey);
    // drawRect with a 1-pixel pen covers one pixel more than the rectangle's size, so 99 by 29
    // fills a widget of 100 by 30.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void paintChoiceRow(QPainter& painter, const QRect& rect, const QString& text, bool current, bool hovered) {
    painter.fillRect(rect, hovered ? style::kBlue : style::kListGround);
    painter.setFont(style::uiFont(12));
    // Hover is tested first: the current entry's blue text would vanish on the blue hover ground.
    painter.setPen(hovered ? QColor(Qt::white) : current ? style::kBlue : style::kDarkText);
    painter.drawText(rect.adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Connects no action, unlike addBackRow; the caller places the button and handles its click.
DialogButton* makeBackButton(QWidget* parent) {
    auto* button = new DialogButton(S::of(parent).back(), parent);
    button->setObjectName(QStringLiteral("backButton"));
    button->setMinimumSize(82, 38);
    return button;
}

} // namespace tressel
