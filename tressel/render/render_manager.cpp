#include "tressel/render/render_manager.h"

namespace tressel {

RenderManager& RenderManager::instance() {
    thread_local RenderManager manager;
    return manager;
}

} // namespace tressel
