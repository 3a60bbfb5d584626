#pragma once
// OutputController: runs one export from the user-interface thread.
//
// exportVideo() removes what killed exports left in the target's folder (their "~export_"
// files; never one that a running export holds), writes the open project as ".orv2" text,
// stops the preview render thread,
// starts the export thread, shows the progress dialog and waits until the user presses Done or
// closes it. It then stops the export thread (cancelling an export that still runs; the file
// keeps what was written), starts a new preview render thread, closes the dialog and shows the
// file in the file manager. Only one export runs in the whole program: a request made while one
// runs is dropped without a message (isExportRunning() tells).
//
// Failures: an export whose thread ended on an error shows the error text in the progress
// dialog, and its file is not shown as a result. A step of the controller that fails (the
// project cannot be written as text, the export thread cannot be started) is logged as
// "export error: " and shown as an error notice; the export thread is stopped, the preview runs
// again and the guard is cleared, so a later export can start.
//
// The menu bar's Export and the edit toolbar's export button build the OutputOption from the
// export settings dialog and the project's duration and call exportVideo() on a new controller,
// without waiting. The controller keeps itself alive across its awaits. UI thread only.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/resource_model.h"

class QWidget;

namespace tressel {

class ExportProgressDialog;

// The settings of one export.
struct OutputOption {
    QString path;            // folder, "/", name and extension
    int width = 0;           // as chosen; the export thread rounds down to a multiple of 4
    int height = 0;          // ... and to a multiple of 2
    int frameRate = 30;
    int bitrate = 0;         // kilobits per second; 0 for a preset (quality-based)
    int keyFrameInterval = 1;
    double speed = 1.0;
    std::int64_t duration = 0; // the project's length in milliseconds when the export starts
};

// What an export reads and where it shows its dialogs.
struct OutputContext {
    QWidget* view = nullptr;    // the progress dialog opens over its window
    EditProjectPtr project;     // the open project
    ResourceModelPtr resource;  // its materials (may be null)
    // Shows the written file in the file manager; by default through the host.
    std::function<void(const QString&)> showFileInExplorer;
    // Minimises the main window for "Running in the background"; by default the view's window.
    std::function<void()> minimizeWindow;
};

class OutputController : public std::enable_shared_from_this<OutputController> {
    struct Token {};

public:
    static std::shared_ptr<OutputController> create(OutputContext context);
    OutputController(Token, OutputContext context);
    ~OutputController();

    OutputContext context;

    // Completes when the export has ended and the preview runs again (at once when another
    // export runs).
    QCoro::Task<> exportVideo(OutputOption option);

    // Whether an export runs anywhere in the program (the one-export guard).
    static bool isExportRunning();

    // What Done and the close box of the progress dialog do: ends the wait of exportVideo().
    void finish() { _done = true; }
    bool isDone() const { return _done; }
    // The progress dialog while it is open.
    ExportProgressDialog* progressDialog() const { return _dialog.data(); }
    // How the last export ended: true when its thread reported a failure or a step failed.
    bool failed() const { return _failed; }

    // The pause between two looks at the done flag.
    static constexpr std::chrono::milliseconds kWaitStep{10};

private:
    bool _done = false;
    bool _failed = false;
    QPointer<ExportProgressDialog> _dialog;
};

} // namespace tressel
