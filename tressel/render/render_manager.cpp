#include "tressel/render/render_manager.h"

namespace tressel {

RenderManager& RenderManager::instance() {
    thread_local RenderManager manager;
    return manager;
}

void RenderManager::notifyRealTimePreview() {
    if (_previewThread) _previewThread->notifyRealTimePreview();
}

QCoro::Task<> RenderManager::startPreview() {
    auto thread = std::make_shared<PreviewThread>(previewOptions);
    _previewThread = thread;
    auto starting = thread->start();
    co_await starting;
}

QCoro::Task<> RenderManager::stopPreview() {
    auto thread = _previewThread;
    if (!thread) co_return;
    auto stopping = thread->stop();
    co_await stopping;
    // A start that came in meanwhile has put its own thread in the slot; that one stays.
    if (_previewThread == thread) _previewThread.reset();
}

QCoro::Task<> RenderManager::startOutput(QString path, int width, int height, int frameRate, std::int64_t bitrate,
                                        int keyFrameInterval, double speed, QString projectText) {
    _latestProgress = OutputProgress{};
    // The manager lives as long as its thread; the callback of an export that was already
    // forgotten still records its last report, so the dialog shows how that export ended.
    auto thread = std::make_shared<OutputThread>(
        [this](const OutputProgress& progress) { _latestProgress = progress; }, outputOptions);
    _outputThread = thread;
    auto starting = thread->start(std::move(path), width, height, frameRate, bitrate, keyFrameInterval, speed,
                                  std::move(projectText));
    co_await starting;
}

QCoro::Task<> RenderManager::stopOutput() {
    auto thread = std::exchange(_outputThread, nullptr);
    if (!thread) co_return;
    auto stopping = thread->stop();
    co_await stopping;
}

} // namespace tressel
