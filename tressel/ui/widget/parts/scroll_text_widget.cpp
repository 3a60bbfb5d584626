/*
 * Shows one line of selectable text in a scroll area without visible bars and moves the view to
 * the end of the text after a change. Setting the text or its style resizes the label first and
 * then schedules the jump, which the timer carries out.
 */
#include "tressel/ui/widget/parts/scroll_text_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

namespace tressel {

using namespace std::chrono_literals;

ScrollTextWidget::ScrollTextWidget(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QScrollArea(parent), _label(new QLabel(text)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label keeps its own size, which is why adjustSize() must follow each change of text or
    // font.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setAutoFillBackground(false);
    _label->setTextFormat(Qt::PlainText);  // paths and names, never markup
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _label->setWordWrap(false);
    _label->setAutoFillBackground(false);
    setWidget(_label);
    setTextStyle(font, color);
}

ScrollTextWidget::~ScrollTextWidget() = default;

void ScrollTextWidget::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void ScrollTextWidget::setText(const QString& text) {
    _label->setText(text);
    _label->adjustSize();
    scheduleJump();
}

QString ScrollTextWidget::text() const { return _label->text(); }

void ScrollTextWidget::setTextStyle(const QFont& font, const QColor& color) {
    _label->setFont(font);
    QPalette pal = _label->palette();
    pal.setColor(QPalette::WindowText, color);
    _label->setPalette(pal);
    _label->adjustSize();
    // With the vertical bar hidden, a lower widget would cut the line.
    setMinimumHeight(_label->sizeHint().height());
    scheduleJump();
}

int ScrollTextWidget::scrollOffset() const { return horizontalScrollBar()->value(); }
int ScrollTextWidget::maxScrollOffset() const { return horizontalScrollBar()->maximum(); }

void ScrollTextWidget::scheduleJump() {
    if (!_jump) _jump = ControlTimer::create();
    // The maximum is read when the timer fires, so it covers layout done meanwhile. A label 300
    // wide in a view of 200 has the maximum 100 and shows 100 to 300; text that fits has 0 and
    // stays put.
    _jump->start(100ms, false, [this] { horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); });
}

} // namespace tressel
