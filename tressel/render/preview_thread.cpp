#include "tressel/render/preview_thread.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QObject>
#include <chrono>
#include <span>
#include <stdexcept>

#include "quelm/gs_device.h"
#include "quelm/gs_texture.h"
#include "quelm/gs_view.h"
#include "quelm/media_core.h"
#include "tressel/render/render_context.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/runtime/ui_call.h"

namespace tressel {

namespace {

// One render pass under the device lock. The lock is released whatever the engine's passes
// raised; the error itself is dropped and the next due tick renders again.
void renderPass(const _PreviewParam& param, int counter) {
    // What needs no lock is done first (a transition's new targets, the pictures to upload), so
    // the user-interface thread's visibility pass is not held up by it. A failure here is left
    // to the pass, which does the same work again.
    try {
        quelm::GsDevice::prepareRender();
    } catch (const std::exception& e) {
        qDebug() << "preview render preparation error:" << e.what();
    }
    try {
        quelm::GsDevice::enterContext();
    } catch (const std::exception& e) {
        qDebug() << "preview render pass error:" << e.what();
        return;
    }
    try {
        if (param.probe) param.probe->onRenderPass(counter);
        quelm::GsDevice::handleFiler();
        quelm::GsDevice::outputFrame(0);
        quelm::GsDevice::drawDisplay();
    } catch (const std::exception& e) {
        qDebug() << "preview render pass error:" << e.what();
    } catch (...) {
        qDebug() << "preview render pass error";
    }
    try {
        quelm::GsDevice::leaveContext();
    } catch (const std::exception& e) {
        qDebug() << "preview render pass error:" << e.what();
    }
}

// The 30 ms pause, the only time the port is read. Returns true when the loop is to end:
// "exit" arrived, or the owner closed the port because it went away.
bool pauseAndListen(PreviewCommandPort& port, int& counter) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(PreviewThread::kTickMs);
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        std::optional<std::string> message = port.take(deadline - now);
        if (!message) {
            if (port.isClosed()) return true;
            continue;
        }
        if (*message == "exit") return true;
        if (*message == "realtime") counter = 1;
        // Anything else is ignored.
    }
    return false;
}

// Closes the thread's engine context on every way out of the loop.
struct ThreadContext {
    ThreadContext() { quelm::GsDevice::initThreadContext(); }
    ~ThreadContext() {
        try {
            quelm::GsView::setDrawFunction(nullptr);
            quelm::GsDevice::uninitThreadContext();
        } catch (...) {
        }
    }
};

} // namespace

PreviewThread::PreviewThread(Options options)
    : _options(std::move(options)), _listener(std::make_unique<QObject>()) {
    _exitPromise.start();
    _exitSignal = _exitPromise.future();
}

PreviewThread::~PreviewThread() {
    // A thread that is still running is told to end before it is joined. A port it posts after
    // the reply port closed tells it that nobody listens any more, and it ends too.
    _replyPort->close();
    if (!_threadPort) {
        if (auto port = _replyPort->tryTake()) _threadPort = *port;
    }
    if (_threadPort) {
        _threadPort->post("exit");
        _threadPort->close();
    }
    _worker.join();
    if (!_exited) _exitPromise.finish();
}

QCoro::Task<> PreviewThread::start() {
    if (isStarted()) co_return;
    const QString path = _options.rotateImagePath.isEmpty() ? assetPath(QStringLiteral("assets/images/preview/rotate.png"))
                                                            : _options.rotateImagePath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot load " + path.toStdString() + ": " + file.errorString().toStdString());

    _PreviewParam param;
    param.replyPort = _replyPort;
    param.rotateImage = file.readAll();
    param.enginePath = _options.enginePath.empty() ? std::string(quelm::quelmPath) : _options.enginePath;
    param.probe = _options.probe;
    // The listener outlives the worker (the destructor joins first), so the address stays valid
    // for every wake-up; a wake-up still queued when the listener goes is dropped by Qt.
    param.wakeOwner = [listener = _listener.get(), this] { postTo(listener, [this] { _drainPorts(); }); };

    auto exitPort = _exitPort;
    auto wake = param.wakeOwner;
    _worker = WorkerThread("PreviewThread", [param = std::move(param), exitPort, wake]() mutable {
        std::string error;
        try {
            _previewLoop(std::move(param));
        } catch (const std::exception& e) {
            error = e.what();
            if (error.empty()) error = "error";
        } catch (...) {
            error = "error";
        }
        exitPort->post(error);
        wake();
    });
}

void PreviewThread::notifyRealTimePreview() {
    if (_threadPort) _threadPort->post("realtime");
}

QCoro::Task<> PreviewThread::stop() {
    auto self = shared_from_this();
    _exitRequested = true;
    if (_threadPort) _threadPort->post("exit");
    // A port that was posted but whose wake-up has not run yet is taken now; one that comes
    // later gets "exit" the moment it arrives.
    _drainPorts();
    if (!isStarted() || _exited) co_return;
    co_await _exitSignal;
}

void PreviewThread::_drainPorts() {
    while (auto port = _replyPort->tryTake()) {
        if (!*port || _threadPort) continue;
        _threadPort = *port;
        if (_exitRequested) _threadPort->post("exit");
    }
    while (auto notice = _exitPort->tryTake()) {
        if (_exited) continue;
        qDebug() << "PreviewThread onExit";
        if (!notice->empty()) qWarning() << "preview thread error" << QString::fromStdString(*notice);
        _exited = true;
        _exitPromise.finish();
    }
}

void PreviewThread::_previewLoop(_PreviewParam param) {
    auto port = PreviewCommandPort::create();
    // The owner went away before the thread got going: nobody would ever read the port.
    if (!param.replyPort->post(port)) return;
    if (param.wakeOwner) param.wakeOwner();

    quelm::MediaCore::ensureInitialized(param.enginePath);
    ThreadContext context;
    quelm::GsView::setDrawFunction(&PreviewThread::_onGsViewDraw);

    bool exit = false;
    int counter = 0;

    QImage image = QImage::fromData(param.rotateImage);
    if (image.isNull()) throw std::runtime_error("the rotate-handle image cannot be decoded");
    image = image.convertToFormat(QImage::Format_RGBA8888);
    RenderContext::instance().rotateTexture = quelm::GsTexture::create(
        std::span<const std::uint8_t>(image.constBits(), static_cast<std::size_t>(image.sizeInBytes())),
        static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()),
        static_cast<std::uint32_t>(image.bytesPerLine()));

    while (!exit) {
        const int tick = counter;
        const bool rendered = isDue(counter);
        if (rendered) renderPass(param, counter);
        exit = pauseAndListen(*port, counter);
        if (param.probe) param.probe->onTick(tick, rendered);
        ++counter;
    }
}

void PreviewThread::_onGsViewDraw(std::uintptr_t viewPointer) {
    if (!viewPointer) return;
    quelm::GsView view(viewPointer);
    RenderContext::instance().drawView(view);
    view.destroy();
}

} // namespace tressel
