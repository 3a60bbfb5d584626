#pragma once
// RenderManager: the owner of the preview and export threads, one per thread.
//
// For now it only carries the flag that tells the user-interface thread from the workers:
// start-up sets isUiThread on the user-interface thread right after creating the engine
// device, and nothing else changes it, so it is false in the preview render and export
// threads, each of which has its own instance. Text slices read it to choose between drawing
// text themselves and asking the user-interface thread.
namespace tressel {

class RenderManager {
public:
    // The calling thread's instance, created on first use.
    static RenderManager& instance();

    bool isUiThread = false;
};

} // namespace tressel
