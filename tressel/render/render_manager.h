#pragma once
// RenderManager: the owner of the preview render thread, one per thread.
//
// Other parts ask it to redraw the preview soon (notifyRealTimePreview, a message send that
// returns at once), and to start and stop the preview render thread. Start-up starts the
// thread from the root view and the window's close stops it; an export stops it for its whole
// run and starts a new one afterwards.
//
// Every thread has its own instance (instance() is per thread); only the user-interface
// thread's instance owns threads. Start-up sets isUiThread on that instance right after it
// created the engine device, and nothing else changes it, so it is false in the workers. Text
// slices read it to choose between drawing text themselves and asking the user-interface
// thread. Owner thread only.
#include <QCoro/QCoroTask>
#include <memory>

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

private:
    std::shared_ptr<PreviewThread> _previewThread;
};

} // namespace tressel
