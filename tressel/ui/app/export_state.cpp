#include "tressel/ui/app/export_state.h"

#include "tressel/render/render_manager.h"

namespace tressel {

bool exportRunning() { return RenderManager::instance().isOutputRunning(); }

QCoro::Task<> cancelRunningExport() {
    auto& manager = RenderManager::instance();
    if (!manager.isOutputRunning()) co_return;
    // The thread is told to stop and awaited; the writer finishes the file with what it has.
    auto stopping = manager.stopOutput();
    co_await stopping;
}

} // namespace tressel
