/*
 * Shows how far a running export has come and passes the user's choices on to its owner. A timer
 * calls poll, which pulls one sample from the source, stores the text, fraction and failure flag,
 * then refreshes the label and the bar; the bar keeps no state and reads these back from the
 * dialog when it paints. The buttons, the close box and Escape only run callbacks, so the dialog
 * stays open until done() is called on it.
 */
#include "tressel/ui/widget/dialog/export_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "tressel/generated/l10n.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

namespace export_progress_dialog {

// Splits the time by integer division and turns the leftover milliseconds into a frame number. At
// 30 frames per second, 3661500000 gives 1 hour, 1 minute, 1 second and 500 ms; 500 / 33.33 rounds
// to frame 15, so the text is "01:01:01.15". A rate of zero or less counts as one frame per
// second, which avoids dividing by zero.
QString _usec2String(int64_t us, int frameRate) {
    const int64_t hours = us / 3600000000LL;
    const int64_t minutes = (us / 60000000LL) % 60;
    const int64_t seconds = (us / 1000000LL) % 60;
    const double frameMs = frameRate > 0 ? 1000.0 / frameRate : 1000.0;
    const int64_t frame = std::llround(double((us / 1000) % 1000) / frameMs);
    auto two = [](int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds) + QLatin1Char('.') +
           two(frame);
}

} // namespace export_progress_dialog

using export_progress_dialog::_usec2String;

// Holds a plain pointer to the dialog, which is also its parent and so owns it.
class ExportProgressDialog::Bar : public QWidget {
public:
    Bar(ExportProgressDialog* owner, QWidget* parent) : QWidget(parent), _owner(owner) { setFixedHeight(26); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the antialiased outline on pixel centres.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(box, 13, 13);
        p.fillPath(outline, QColor(0xE6, 0xE6, 0xE6));
        p.save();
        // The progress fill is a plain rectangle; the clip keeps its square corners inside the
        // rounded ends, which shows most at small percentages.
        p.setClipPath(outline);
        p.fillRect(QRectF(box.left(), box.top(), box.width() * _owner->progress(), box.height()),
                   _owner->failed() ? QColor(0xE0, 0x40, 0x40) : style::kBlue);
        p.restore();
        p.setPen(style::kDarkText);
        p.setFont(style::uiFont(12));
        p.drawText(rect(), Qt::AlignCenter, _owner->percentText());
    }

private:
    ExportProgressDialog* _owner;
};

ExportProgressDialog::ExportProgressDialog(int64_t durationMs, int frameRate, double speed, std::function<void()> onDone,
                                           std::function<void()> onBackground, ProgressSource source, QWidget* parent)
    : FramedDialog(QSize(500, 200), parent),
      _onDone(std::move(onDone)),
      _onBackground(std::move(onBackground)),
      _source(std::move(source)) {
    setObjectName(QStringLiteral("exportProgressDialog"));
    const S& s = S::of(this);
    // Playing faster shortens the output: 10000 ms at speed 2 becomes 5000000 microseconds, shown
    // as 00:00:05.00. A speed of zero or less shows a zero total instead of dividing by it.
    const int64_t expected = speed > 0 ? std::llround(double(durationMs) * 1000.0 / speed) : 0;
    _timeText = QStringLiteral("00:00:00.00/") + _usec2String(expected, frameRate);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* title = new DialogTitleBar(s.exportMV(), 30, 10, 5, true, this);
    // The bar is built here rather than through titledColumn, whose close box would end the dialog
    // directly instead of asking the owner.
    connect(title, &DialogTitleBar::closeRequested, this, [this] {
        if (_onDone) _onDone();
    });
    column->addWidget(title);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 12, 24, 14);
    body->setSpacing(12);
    auto* timeRow = new QHBoxLayout();
    auto* label = new QLabel(s.exportTime(), this);
    label->setFont(style::uiFont(12));
    timeRow->addWidget(label);
    _timeLabel = new QLabel(_timeText, this);
    _timeLabel->setFont(style::uiFont(12));
    timeRow->addWidget(_timeLabel);
    timeRow->addStretch(1);
    body->addLayout(timeRow);
    _bar = new Bar(this, this);
    body->addWidget(_bar);
    body->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* background = new DialogButton(s.backRunning(), this);
    background->setMinimumSize(90, 35);
    connect(background, &QPushButton::clicked, this, [this] {
        if (_onBackground) _onBackground();
    });
    buttons->addWidget(background);
    auto* complete = new QPushButton(s.complete(), this);
    complete->setMinimumSize(90, 35);
    complete->setFont(style::uiFont(12));
    complete->setStyleSheet(QStringLiteral("QPushButton{background:#009FFF;color:white;border:none;padding:0 12px;}"
                                           "QPushButton:hover{background:#33B2FF;}"));
    connect(complete, &QPushButton::clicked, this, [this] {
        if (_onDone) _onDone();
    });
    buttons->addWidget(complete);
    body->addLayout(buttons);
    column->addLayout(body, 1);

    // Started last, since poll uses the label and the bar without checking them for null.
    _timer.setInterval(200);
    connect(&_timer, &QTimer::timeout, this, &ExportProgressDialog::poll);
    _timer.start();
}

ExportProgressDialog::~ExportProgressDialog() = default;

// Stopping the timer first means no further timed poll calls the source once the dialog is
// closing.
void ExportProgressDialog::done(int result) {
    _timer.stop();
    FramedDialog::done(result);
}

// The base reject() is deliberately not called, as it would close the dialog before the owner has
// reacted.
void ExportProgressDialog::reject() {
    if (_onDone) _onDone();
}

QString ExportProgressDialog::percentText() const {
    // Rounds down, so 0.999 reads 99% and a nearly finished export does not show 100%.
    return QString::number(int(std::floor(_progress * 100))) + QLatin1Char('%');
}

QString ExportProgressDialog::shownTimeText() const {
    return _failed ? S::of(this).error() : _timeText;
}

void ExportProgressDialog::poll() {
    if (!_source) return;
    const ExportProgressSample sample = _source();
    // The placeholder before the first report leaves the expected total from the constructor on
    // screen.
    if (!sample.valid) return;
    _timeText = _usec2String(sample.current, sample.frameRate) + QStringLiteral(" / ") +
                _usec2String(sample.total, sample.frameRate);
    // A zero total gives an empty bar instead of a division by zero, and the clamp stops a time
    // past the total from overfilling it.
    _progress = sample.total > 0 ? std::clamp(double(sample.current) / double(sample.total), 0.0, 1.0) : 0.0;
    // Must be set before the next two lines, because shownTimeText and the bar's colour both
    // depend on it. It follows the latest valid sample.
    _failed = sample.failed;
    _timeLabel->setText(shownTimeText());
    _bar->update();
}

} // namespace tressel
