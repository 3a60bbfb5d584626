#pragma once
// PreviewThread: the preview render thread and the owner's end of its two ports.
//
// The thread runs a slow tick loop. A tick renders when its counter is below 5 or a multiple
// of 20; every tick then pauses 30 ms, during which alone the thread reads its port, and adds
// 1 to the counter. "realtime" sets the counter to 1 during the pause, so the three ticks after
// it render; "exit" ends the loop after the pause. A render pass takes the engine's device
// lock, runs the filters, the frame output and the display drawing (whose view draw handler
// draws the overlay through RenderContext), and releases the lock on every path out; an error
// inside a pass is dropped and the next due tick renders again. An error outside a pass (the
// engine cannot be bound, the rotate image cannot be decoded) ends the thread.
//
// The thread shares no program objects with its owner: it binds the engine for itself, opens
// its own engine context and has its own RenderManager and RenderContext. It talks to the
// owner through ports only: the first thing it sends on the reply port is its own port; the
// runtime notifies the exit port when it ends. Each post to the owner is followed by a queued
// wake-up of the owner's listener, which drains the ports on the owner's thread.
//
// A stop that comes before the thread port has arrived sends "exit" as soon as it arrives,
// and a stop of a thread that never started returns at once, so closing the window never
// waits for an end that cannot come. Dropping a PreviewThread stops and joins its thread.
//
// Owner-thread object (the user-interface thread), held by std::shared_ptr.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "tressel/runtime/message_port.h"
#include "tressel/runtime/worker_thread.h"

class QObject;

namespace tressel {

// What tests watch of the tick loop; absent in the program. Called on the render thread.
class PreviewProbe {
public:
    virtual ~PreviewProbe() = default;
    // Inside every render pass, under the device lock, before the engine's passes; what it
    // throws fails that pass.
    virtual void onRenderPass(int counter) { (void)counter; }
    // After every tick's pause: the counter the tick began with and whether it rendered.
    virtual void onTick(int counter, bool rendered) { (void)counter, (void)rendered; }
};

using PreviewCommandPort = MessagePort<std::string>;
using PreviewReplyPort = MessagePort<PreviewCommandPort::Ptr>;
// The end notice; carries the text of the error that ended the thread, empty for a clean end.
using PreviewExitPort = MessagePort<std::string>;

// The start parameter, copied to the new thread.
struct _PreviewParam {
    PreviewReplyPort::Ptr replyPort;
    // The rotate-handle image as stored (an encoded PNG).
    QByteArray rotateImage;
    // The engine library the thread binds.
    std::string enginePath;
    std::shared_ptr<PreviewProbe> probe;
    // Wakes the owner's listener after a post to the owner; safe from any thread.
    std::function<void()> wakeOwner;
};

class PreviewThread : public std::enable_shared_from_this<PreviewThread> {
public:
    struct Options {
        // The rotate-handle image; empty means the program's asset.
        QString rotateImagePath;
        // Empty means the engine next to the program.
        std::string enginePath;
        std::shared_ptr<PreviewProbe> probe;
    };

    static constexpr int kTickMs = 30;
    // Whether a tick with this counter renders.
    static constexpr bool isDue(int counter) { return counter < 5 || counter % 20 == 0; }

    explicit PreviewThread(Options options = {});
    ~PreviewThread();
    PreviewThread(const PreviewThread&) = delete;
    PreviewThread& operator=(const PreviewThread&) = delete;

    // Loads the rotate image and starts the thread; does not wait for its port. Fails to the
    // caller, starting nothing, when the image file cannot be read.
    QCoro::Task<> start();
    // Sends "realtime" when the thread port is known; dropped before that.
    void notifyRealTimePreview();
    // Sends "exit" (at once, or when the port arrives) and waits for the end notice.
    QCoro::Task<> stop();

    bool isStarted() const { return _worker.joinable(); }
    bool hasThreadPort() const { return _threadPort != nullptr; }
    bool hasExited() const { return _exited; }

    // The thread body.
    static void _previewLoop(_PreviewParam param);
    // The engine's view draw handler on the render thread.
    static void _onGsViewDraw(std::uintptr_t viewPointer);

private:
    void _drainPorts();

    Options _options;
    // Queued wake-ups of the listener are delivered to this object and dropped with it; it
    // outlives the worker (declared first, destroyed last).
    std::unique_ptr<QObject> _listener;
    PreviewReplyPort::Ptr _replyPort = PreviewReplyPort::create();
    PreviewExitPort::Ptr _exitPort = PreviewExitPort::create();
    PreviewCommandPort::Ptr _threadPort;
    QPromise<void> _exitPromise;
    QFuture<void> _exitSignal;
    bool _exitRequested = false;
    bool _exited = false;
    WorkerThread _worker;
};

} // namespace tressel
