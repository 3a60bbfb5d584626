#pragma once
// ExportProgressDialog: the output time reached against the total while an export runs, as
// times and as a bar with a percentage. It polls the latest progress every 200 ms through the
// source its owner gives. Done and the close box only call the Done callback; the owner closes
// the dialog. The second button calls the background callback. A report marked failed (the
// export ended on an error) shows the error text in place of the times and a bar in red, so a
// broken file never looks like a finished export. UI thread only.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "tressel/ui/widget/dialog/dialog_chrome.h"

class QLabel;

namespace tressel {

// One progress report of the export: output time reached and total, in microseconds.
struct ExportProgressSample {
    bool valid = false;   // false for the placeholder before the first report
    int64_t current = 0;
    int64_t total = 0;
    int frameRate = 30;
    bool failed = false;  // the export ended on an error
};

namespace export_progress_dialog {
// "hh:mm:ss.ff" with the frame number within the second at `frameRate`.
QString _usec2String(int64_t us, int frameRate);
} // namespace export_progress_dialog

class ExportProgressDialog : public FramedDialog {
    Q_OBJECT
public:
    using ProgressSource = std::function<ExportProgressSample()>;

    ExportProgressDialog(int64_t durationMs, int frameRate, double speed, std::function<void()> onDone,
                         std::function<void()> onBackground, ProgressSource source, QWidget* parent);
    ~ExportProgressDialog() override;

    // One poll: reads the source and redraws when its report is valid.
    void poll();

    const QString& timeText() const { return _timeText; }
    double progress() const { return _progress; }
    QString percentText() const;
    bool timerRunning() const { return _timer.isActive(); }
    // Whether a report marked failed arrived; the label then shows the error text.
    bool failed() const { return _failed; }
    QString shownTimeText() const;

    // Stops the poll and closes the dialog (the owner's part).
    void done(int result) override;

protected:
    // Escape ends the export like Done; the owner closes the dialog.
    void reject() override;

private:
    class Bar;
    std::function<void()> _onDone;
    std::function<void()> _onBackground;
    ProgressSource _source;
    QString _timeText = QStringLiteral("00:00:00.00/00:00:00.00");
    double _progress = 0;
    bool _failed = false;
    QTimer _timer;
    QLabel* _timeLabel = nullptr;
    QWidget* _bar = nullptr;
};

} // namespace tressel
