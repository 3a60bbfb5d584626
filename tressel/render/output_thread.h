#pragma once
// OutputThread: the export thread and the owner's end of its ports.
//
// The export thread turns the project text into a media file. It builds its own project from
// the ".orv2" text (its own engine context, history, slices and host client), renders every
// frame through the engine's raw NV12 output into the host's video encoder, mixes the sound in
// 20 ms blocks of project time (through the tempo changer when the speed is not 1) into the
// host's audio encoder, and lets the host's media writer put both into the file. An ".mp3"
// output renders no picture; the frame clock still paces the sound and the reports.
//
// Ports: the thread's own port is the first thing it sends on the reply port, then one
// OutputProgress after every frame and a last one (finished) when it ends. "exit" on its port
// cancels the export at the top of the next frame. The runtime notifies the exit port when the
// thread ends, with the text of an error that escaped it (empty for a clean end).
//
// The file is written as "~export_<name>" in the target's folder and renamed to its own name
// once the writer has closed it, after a complete run or a cancel (a shorter file that plays);
// a failed export keeps the temporary name and a crash leaves only that name, so no file under
// the chosen name ever looks finished without being so. An existing file of the chosen name is
// replaced only by that rename. The thread holds a lock on the temporary file for its whole
// run, so the clean-up of what killed exports left never touches it (export_leftovers.h).
//
// Failures: an error in set-up or in the frame loop does not abandon the file. The thread
// closes what it opened (encoders flushed where they can be, the writer destroyed, which writes
// the trailer), logs "output thread error " and the error, and sends its last report marked
// failed, so the owner never presents a broken file as a finished export.
//
// Speed: encoding overlaps composition. The frame handler hands a frame to the host encoder
// without waiting; the answer is awaited only before the next frame goes out (one encoder may
// take its frames in order only), and x264 encodes on its own threads meanwhile. Sound blocks
// go the same way. The next frame's decoder requests start while the sound of the current one
// is mixed.
//
// The thread runs a Qt event loop of its own, because everything it awaits (host calls, frame
// reads) completes through it. The owner object lives on the user-interface thread, held by
// std::shared_ptr; dropping it tells a running export to stop and joins the thread.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "tressel/drawable/ui_proxy.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/render/output_progress.h"
#include "tressel/runtime/message_port.h"
#include "tressel/runtime/worker_thread.h"

class QObject;

namespace tressel {

using OutputCommandPort = MessagePort<std::string>;
using OutputReplyMessage = std::variant<OutputCommandPort::Ptr, OutputProgress>;
using OutputReplyPort = MessagePort<OutputReplyMessage>;
// The end notice: the text of the error that ended the thread, empty for a clean end.
using OutputExitPort = MessagePort<std::string>;

// What tests watch of an export; absent in the program. Called on the export thread.
class OutputProbe {
public:
    virtual ~OutputProbe() = default;
    // First thing on the export thread, before it sends its port; what it throws ends the
    // thread there, as a thread that cannot start at all.
    virtual void onStart() {}
    // After every frame (rendered or, for ".mp3", only paced) and its sound; what it throws
    // fails the export as a host error would.
    virtual void onFrame(int frame) { (void)frame; }
    // Once the sound is complete: the sample frames handed to the audio encoder in all.
    virtual void onSoundEnd(std::int64_t frames) { (void)frames; }
};

// The start parameter, copied to the new thread.
struct _OutputParam {
    OutputReplyPort::Ptr replyPort;
    QString projectText;
    HostConnection connection;
    QString path;
    int width = 0;  // already rounded down to a multiple of 4
    int height = 0; // already rounded down to a multiple of 2
    int frameRate = 30;
    std::int64_t bitrate = 0; // bits per second
    int keyFrameInterval = 1;
    UiProxySendPort proxyPort;
    double speed = 1.0;
    // The engine library the thread binds.
    std::string enginePath;
    std::shared_ptr<OutputProbe> probe;
    // Wakes the owner's listener after a post to the owner; safe from any thread.
    std::function<void()> wakeOwner;
};

class OutputThread : public std::enable_shared_from_this<OutputThread> {
public:
    using ProgressCallback = std::function<void(const OutputProgress&)>;

    struct Options {
        // Empty means the engine next to the program.
        std::string enginePath;
        std::shared_ptr<OutputProbe> probe;
    };

    // Audio of the export: 20 ms blocks of 882 stereo s16 frames.
    static constexpr int kBlockFrames = 882;
    static constexpr int kBlockBytes = kBlockFrames * 4;
    static constexpr std::int64_t kBlockUs = 20000;

    explicit OutputThread(ProgressCallback onProgress, Options options = {});
    ~OutputThread();
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;

    // Starts the export thread and completes once it has sent its port, or once it ended
    // without sending it (then isRunning() is already false).
    QCoro::Task<> start(QString path, int width, int height, int frameRate, std::int64_t bitrate,
                        int keyFrameInterval, double speed, QString projectText);
    // Sends "exit" (at once, or when the port arrives) and waits for the thread's end.
    QCoro::Task<> stop();
    // True from start until the end notice has arrived.
    bool isRunning() const { return _worker.joinable() && !_exited; }
    bool hasThreadPort() const { return _threadPort != nullptr; }
    // The error text that escaped the thread, when one did.
    const std::string& exitError() const { return _exitError; }

    // Output time of frame `frame` at `frameRate`, whole seconds exact.
    static std::int64_t frameToPtsUsec(std::int64_t frame, int frameRate);

    // The thread's entry: runs the body in the thread's own event loop; logs what escapes it.
    static void _outputThreadEntry(_OutputParam param);
    // The thread's body.
    static QCoro::Task<> _outputLoop(_OutputParam param);

private:
    void _drainPorts();

    ProgressCallback _onProgress;
    Options _options;
    // Queued wake-ups go to this object and are dropped with it; it outlives the worker.
    std::unique_ptr<QObject> _listener;
    OutputReplyPort::Ptr _replyPort = OutputReplyPort::create();
    OutputExitPort::Ptr _exitPort = OutputExitPort::create();
    OutputCommandPort::Ptr _threadPort;
    std::shared_ptr<UiProxy> _proxy;
    QPromise<void> _readyPromise;
    QFuture<void> _readySignal;
    bool _ready = false;
    QPromise<void> _exitPromise;
    QFuture<void> _exitSignal;
    bool _exitRequested = false;
    bool _exited = false;
    std::string _exitError;
    WorkerThread _worker;
};

} // namespace tressel
