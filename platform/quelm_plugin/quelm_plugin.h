// The texture plugin of the "quelm" channel (libquelm_plugin.so).
//
// A texture id stands for one picture that the engine keeps redrawing: the channel's
// "registerTexture" makes an id, "output" turns it into the handle given to createGsView, and
// the engine then calls QuelmPluginCApiSetTexture(handle, frame) after every draw of that view.
// The plugin copies each frame into the id's double buffer and schedules a repaint of the
// widgets that show the id. "unregisterTexture" forgets the id; frames for unknown or forgotten
// ids are ignored, so a view outliving its texture is harmless.
//
// Thread rules: QuelmPluginCApiSetTexture may be called from any thread (the engine's render
// thread). Everything else, and QuelmTextureWidget, belongs to the user-interface thread.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

#define QUELM_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" QUELM_PLUGIN_EXPORT void QuelmPluginCApiSetTexture(void* output, void* frame);

namespace quelm_plugin {

// "registerTexture": a new texture id (>= 1).
QUELM_PLUGIN_EXPORT int64_t registerTexture();
// "output": the native output handle of an id, or 0 when the id is unknown.
QUELM_PLUGIN_EXPORT int64_t outputHandle(int64_t id);
// "unregisterTexture": forgets the id; false when it was unknown.
QUELM_PLUGIN_EXPORT bool unregisterTexture(int64_t id);
// A copy of the latest frame of an id (null before the first frame or for an unknown id).
QUELM_PLUGIN_EXPORT QImage latestFrame(int64_t id);
// Frames received for an id so far.
QUELM_PLUGIN_EXPORT uint64_t frameCount(int64_t id);

// Paints the latest frame of one texture id, scaled to the widget's size; repainted whenever a
// new frame arrives.
class QUELM_PLUGIN_EXPORT QuelmTextureWidget : public QWidget {
public:
    explicit QuelmTextureWidget(int64_t id, QWidget* parent = nullptr);
    ~QuelmTextureWidget() override;
    int64_t textureId() const { return _id; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t _id;
};

} // namespace quelm_plugin
