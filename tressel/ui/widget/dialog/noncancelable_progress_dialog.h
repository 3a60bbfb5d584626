#pragma once
// NoncancelableProgressDialog: the progress of a long project operation (open, save,
// archive), with no way for the user to close it.
//
// It polls `progress` (0 to 1) every 500 ms and shows the last polled value as a bar and a
// whole percentage; until the first poll it shows 0 %. Escape and clicks beside it do nothing;
// the operation that showed it calls `finish` when it is done. UI thread only.
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/parts/control_timer.h"

class QLabel;

namespace tressel {

class NoncancelableProgressDialog : public FramedDialog {
    Q_OBJECT
public:
    NoncancelableProgressDialog(const QString& title, const QString& message, std::function<double()> progress,
                                QWidget* parent);
    ~NoncancelableProgressDialog() override;

    // Opens the box window-modal over its parent's window; completes when it is closed.
    QCoro::Task<> show();
    // Closes the box (the operation is over). The box deletes itself afterwards.
    void finish();

    double polledValue() const { return _value; }
    // "0%" to "100%": the value times 100 cut to a whole number.
    static QString percentText(double value);
    QString shownText() const { return percentText(_value); }
    DialogTitleBar* titleBar() const { return _titleBar; }

public slots:
    void reject() override;  // the user cannot dismiss it

private:
    void poll();

    std::function<double()> _progress;
    double _value = 0;
    std::unique_ptr<ControlTimer> _progressTimer;
    DialogTitleBar* _titleBar;
    QWidget* _bar;
};

} // namespace tressel
