// The render passes of the device and the immediate drawing of the view draw callback.
// All of it runs on a thread with a GL context, under Device::render.
#pragma once

#include "engine_objects.h"

namespace quelm::render {

// Where the scene lands in the current target: target pixel = origin + canvas point x scale.
struct Placement {
    uint32_t targetWidth, targetHeight;
    float originX, originY;
    float scaleX, scaleY;
};

// Prepares the calling thread for a pass: context, built-in programs, garbage. False when GL is
// unavailable.
bool beginPass();
void endPass();

// How a planar item's picture (luma plane `y`, picture block `constants`) is converted on the
// processor for a program with the given ShaderFeature builds: only its crop when that is whole
// pixels of an upright picture of the plane's size (`sampledAtUv`: the item then shows the
// converted picture whole), else all of it; with the colour adjustments when the program has a
// plain-tone build to draw colours adjusted already.
struct PlanarConversion {
    Texture::Conversion conversion;
    bool sampledAtUv = false;
};
PlanarConversion planarConversion(unsigned features, const float constants[16], const Texture& y);

// Whether views may compose items drawn by this program on the processor (see
// kProcessorProgramMacro): their pictures are best left as they are for that pass, not uploaded.
bool composedOnProcessor(const std::string& shader);

// How many items the calling thread's passes have drawn or composed so far, each item counted
// once a pass: items hidden under an opaque one that covers a view are not.
uint64_t drawnItemCount();
// How many raw-output frames the calling thread has had the rasterizer draw.
uint64_t rasterizedFrameCount();

void handleFilters();
// Whether the pass will have `filter`'s output show `item`'s converted planar picture instead of
// drawing the item (an opaque picture that fills the target upright): its conversion is then best
// left for the pass, which uploads it for the output alone.
bool copiesIntoFilter(Item& item, const Filter& filter);
void outputFrames(uint64_t pts);
// Draws every attached view. Each view's picture is read back and handed to its texture callback
// by finishViews: at once when this thread does not hold the device lock, else when it leaves it.
void drawDisplay();
// Per thread: whether this thread holds the device lock (set by gsDeviceEnter/gsDeviceLeave).
void setHoldsDeviceLock(bool held);
// Per thread: views drawn by drawDisplay whose pictures have not been delivered yet.
bool hasPendingViews();
// Waits for those pictures, reads them back and calls the views' texture callbacks; a view that
// has been detached meanwhile is skipped. Needs the thread's context and Device::render.
void finishViews();
// Per thread: the view draw callback of gsDeviceDrawDisplay on this thread (nullptr: engine's own).
void setDrawFunction(void* fn);

// Inside the view draw callback.
void drawViewScene(View* view, uint32_t width, uint32_t height);
bool bindShader(const char* name);
void unbindShader();
void setViewport(uint32_t width, uint32_t height);
bool bindTexture(Texture* texture, int32_t slot);
void unbindTexture();
void drawRect(float x, float y, float w, float h, float rotation, float viewportW, float viewportH);

} // namespace quelm::render
