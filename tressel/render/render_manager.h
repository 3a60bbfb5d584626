#pragma once
// RenderManager: the owner of the preview render thread, one per thread.
//
// Other parts ask it to redraw the preview soon (notifyRealTimePreview, a message send that
// returns at once), to start and stop the preview render thread and the export thread, and
// whether an export runs. Start-up starts the preview thread from the root view and the
// window's close stops it; an export stops it for its whole run and starts a new one
// afterwards. The latest progress report of the export thread is kept here for the progress
// dialog's poll; it holds an invalid placeholder until the first report of an export arrives.
//
// Every thread has its own instance (instance() is per thread); only the user-interface
// thread's instance owns threads. Start-up sets isUiThread on that instance right after it
// created the engine device, and nothing else changes it, so it is false in the workers. Text
// slices read it to choose between drawing text themselves and asking the user-interface
// thread. Owner thread only.
#include <QCoro/QCoroTask>
#include <memory>

#include "tressel/render/output_progress.h"
#include "tressel/render/output_thread.h"
#include "tressel/render/preview_thread.h"

namespace tressel {

class RenderManager {
public:
    // The calling thread's instance, created on first use.
    static RenderManager& instance();

    bool isUiThread = false;

    // Where every preview render thread started from here finds its image and engine, and in
    // tests who watches it.
    PreviewThread::Options previewOptions;

    // Sends "realtime" to the preview render thread when there is one; otherwise nothing.
    void notifyRealTimePreview();
    // A new preview render thread, stored before it starts; a start that fails (the rotate
    // image cannot be loaded) reaches the caller with the thread still stored.
    QCoro::Task<> startPreview();
    // Stops the preview render thread, when there is one, and forgets it after its end.
    QCoro::Task<> stopPreview();

    const std::shared_ptr<PreviewThread>& previewThread() const { return _previewThread; }

    // Where every export thread started from here finds its engine, and in tests who watches it.
    OutputThread::Options outputOptions;

    // Starts an export thread with these values and completes once it has sent its port, or
    // once it ended before that (a failed start; isOutputRunning() is then false). The latest
    // progress is reset to the placeholder first. `bitrate` in bits per second.
    QCoro::Task<> startOutput(QString path, int width, int height, int frameRate, std::int64_t bitrate,
                              int keyFrameInterval, double speed, QString projectText);
    // Tells the export thread to stop ("exit") and waits for its end; the thread is forgotten
    // at once, before the wait. Nothing without one.
    QCoro::Task<> stopOutput();
    bool isOutputRunning() const { return _outputThread && _outputThread->isRunning(); }
    const OutputProgress& latestProgress() const { return _latestProgress; }
    const std::shared_ptr<OutputThread>& outputThread() const { return _outputThread; }

private:
    std::shared_ptr<PreviewThread> _previewThread;
    std::shared_ptr<OutputThread> _outputThread;
    OutputProgress _latestProgress;
};

} // namespace tressel
