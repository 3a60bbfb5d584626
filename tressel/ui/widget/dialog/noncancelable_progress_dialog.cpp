/*
 * Shows a polled progress value in a fixed-size box. The constructor lays out the title, message
 * and bar and starts the timer; each tick stores a new value and repaints the bar, which reads it
 * back through its owner. finish stops the polling and closes the box, which lets the coroutine
 * waiting in show complete.
 */
#include "tressel/ui/widget/dialog/noncancelable_progress_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {
namespace {

using namespace std::chrono_literals;

// Rounded bar filled to the polled value with the percentage centred on it.
class ProgressBar : public QWidget {
public:
    // The owner is not owned: the bar is a descendant of that dialog and reads its value at paint
    // time instead of keeping a copy.
    ProgressBar(const NoncancelableProgressDialog* owner, QWidget* parent) : QWidget(parent), _owner(owner) {
        setFixedHeight(26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath ground;
        ground.addRoundedRect(box, 2, 2);
        painter.fillPath(ground, QColor(0xE6, 0xE6, 0xE6));
        double v = _owner->polledValue();
        // NaN needs its own test, since it compares false with both bounds and would pass through
        // clamp unchanged.
        v = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
        if (v > 0) {
            painter.save();
            // Clipping the full rounded shape keeps its left corners and gives a straight right
            // edge. With a box 300 wide, 0.25 fills 75.
            painter.setClipRect(QRectF(box.left(), box.top(), box.width() * v, box.height()));
            painter.fillPath(ground, style::kBlue);
            painter.restore();
        }
        painter.setPen(QColor(0xCC, 0xCC, 0xCC));
        painter.drawPath(ground);
        painter.setPen(QColor(0x66, 0x66, 0x66));
        painter.setFont(style::uiFont(13));
        painter.drawText(rect(), Qt::AlignCenter, _owner->shownText());
    }

private:
    const NoncancelableProgressDialog* _owner;
};

} // namespace

NoncancelableProgressDialog::NoncancelableProgressDialog(const QString& title, const QString& message,
                                                         std::function<double()> progress, QWidget* parent)
    : FramedDialog(QSize(360, 160), parent), _progress(std::move(progress)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    _titleBar = new DialogTitleBar(title, 32, 10, 4, false, this);
    column->addWidget(_titleBar);

    auto* body = new QWidget(this);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(20, 0, 20, 0);
    content->setSpacing(0);
    auto* text = new QLabel(message, body);
    text->setTextFormat(Qt::PlainText);
    text->setFont(style::uiFont(12));
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    text->setPalette(pal);
    _bar = new ProgressBar(this, body);
    // Spread evenly: equal space above, between and below.
    content->addStretch(1);
    content->addWidget(text);
    content->addStretch(1);
    content->addWidget(_bar);
    content->addStretch(1);
    column->addWidget(body, 1);

    _progressTimer = ControlTimer::create();
    // The callback captures this, so the timer must be stopped before the dialog goes away.
    _progressTimer->start(500ms, true, [this] { poll(); });
}

NoncancelableProgressDialog::~NoncancelableProgressDialog() {
    // Covers a dialog destroyed without finish having been called.
    if (_progressTimer) _progressTimer->stop();
}

QString NoncancelableProgressDialog::percentText(double value) {
    if (std::isnan(value)) value = 0;
    // Cutting instead of rounding keeps 0.999 at 99%, so 100% appears only from 1.0 up. Clamping
    // before the int conversion keeps infinite or huge values in range: 1.5 gives 100% and -0.2
    // gives 0%.
    const double percent = std::clamp(std::trunc(value * 100), 0.0, 100.0);
    return QString::number(int(percent)) + QLatin1Char('%');
}

void NoncancelableProgressDialog::poll() {
    // With an empty function the value stays at its initial 0.
    if (_progress) _value = _progress();
    _bar->update();
}

QCoro::Task<> NoncancelableProgressDialog::show() {
    auto showing = openDialog(this);
    co_await showing;
}

void NoncancelableProgressDialog::finish() {
    // Stops first, so the progress function is not polled again once its operation is over.
    if (_progressTimer) _progressTimer->stop();
    done(0);
}

// Left empty so that a rejection does not close the box; finish goes through done instead.
void NoncancelableProgressDialog::reject() {}

} // namespace tressel
