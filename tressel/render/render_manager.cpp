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
    co_await thread->start();
}

QCoro::Task<> RenderManager::stopPreview() {
    auto thread = _previewThread;
    if (!thread) co_return;
    co_await thread->stop();
    // A start that came in meanwhile has put its own thread in the slot; that one stays.
    if (_previewThread == thread) _previewThread.reset();
}

} // namespace tressel
