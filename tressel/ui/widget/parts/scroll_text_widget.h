#pragma once
// ScrollTextWidget: one line of selectable text in a horizontal scroll view that jumps to its
// end 100 ms after every change, so the end of a long text (a path) stays visible. UI thread only.
#include <QScrollArea>
#include <memory>

#include "tressel/ui/widget/parts/control_timer.h"

class QLabel;

namespace tressel {

class ScrollTextWidget : public QScrollArea {
    Q_OBJECT
public:
    ScrollTextWidget(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    ~ScrollTextWidget() override;

    void setText(const QString& text);
    QString text() const;
    void setTextStyle(const QFont& font, const QColor& color);
    int scrollOffset() const;
    int maxScrollOffset() const;

protected:
    // The text scrolls by itself; keys go on to the views around it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void scheduleJump();

    QLabel* _label;
    std::unique_ptr<ControlTimer> _jump;
};

} // namespace tressel
