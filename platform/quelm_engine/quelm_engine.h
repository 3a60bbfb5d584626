// The engine's C interface: libquelm_export.so.
//
// A GL 3.3 compositor (EGL, headless on the surfaceless Mesa platform when there is no display),
// an audio mixer and a tempo controller, reached only through these functions. The program binds
// them by name with dlsym, so names and argument orders are fixed.
//
// Conventions
// - Every object is reference counted. An address the engine hands out (create functions,
//   gsViewGetScene, gsSceneGetItems, gsFilterGetOutputTexture, the view passed to the draw
//   callback) carries one reference, released by the matching destroy function. Links between
//   objects (view -> scene, scene -> items, item -> textures and constant buffer, filter -> item,
//   raw output -> scene) hold their own references, so handles may be dropped in any order.
// - Address 0 is accepted everywhere and does nothing (getters answer 0, false or NaN).
// - Thread rules: property setters and getters, texture and constant-buffer creation may be
//   called from any thread at any time, also while another thread renders. They only change
//   engine-side state under a per-object lock; GL work happens inside the render passes
//   (gsDeviceHandleFilter, gsDeviceOutputFrame, gsDeviceDrawDisplay), on a thread that has a GL
//   context (gsDeviceInitThreadContext; a pass on a thread without one makes one for it).
// - Coordinates: canvas units, (0, 0) at the scene centre, y downwards, radians clockwise.
// - Views: preview scale = min((w - 2 padding) / scene w, (h - 2 padding) / scene h) x user
//   scale, with a default padding of 20 pixels and user scale 1; the scene's centre sits at the
//   view's centre, so the preview offset is (-w / 2, -h / 2).
// - NV12 output is BT.709 limited range; Y stride = width, UV stride = width rounded up to even.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUELM_EXPORT __attribute__((visibility("default")))

// Pixel formats of createGsTexture's third argument.
enum QuelmTextureFormat {
    QUELM_FORMAT_RGBA8 = 0, // 4 bytes per pixel: red, green, blue, alpha
    QUELM_FORMAT_R8 = 1,    // 1 byte per pixel: one plane of a planar YUV frame
};

typedef void (*QuelmViewDrawFunction)(void* view);
typedef void (*QuelmFrameFunction)(const uint8_t* y, int32_t yStride, const uint8_t* uv, int32_t uvStride,
                                   uint32_t width, uint32_t height, int64_t pts);
typedef void (*QuelmSetTextureFunction)(void* output, void* frame);

// Device
QUELM_EXPORT bool createGsDevice(void);
QUELM_EXPORT void gsDeviceAddShader(const char* name, const char* vertexSource, const char* pixelSource);
QUELM_EXPORT void gsDeviceEnter(void);
QUELM_EXPORT void gsDeviceLeave(void);
// Takes the device lock only when it is free at once; false (nothing taken) when another holds it.
QUELM_EXPORT bool gsDeviceTryEnter(void);
QUELM_EXPORT void gsDeviceInitThreadContext(void);
QUELM_EXPORT void gsDeviceUninitThreadContext(void);
QUELM_EXPORT void gsDeviceDrawDisplay(void);
QUELM_EXPORT void gsDeviceOutputFrame(uint64_t pts, uint32_t mode);
QUELM_EXPORT void gsDeviceHandleFilter(void);
// Outside the device lock, before a pass: filter targets get their storage and the pictures that
// the next pass draws are uploaded, so the pass holds the lock for less time.
QUELM_EXPORT void gsDevicePrepareRender(void);
// Diagnostics of this engine (not called by the program): how many items the calling thread's
// passes have drawn or composed, each once a pass; items left out because an opaque item covers
// them in a view are not counted.
QUELM_EXPORT uint64_t quelmDiagnosticsDrawnItems(void);
// How many frames the calling thread's raw outputs have had the rasterizer draw (the others are
// composed on the processor).
QUELM_EXPORT uint64_t quelmDiagnosticsRasterizedFrames(void);

// Immediate drawing inside the view draw callback
QUELM_EXPORT bool gsContextBindShader(const char* name);
QUELM_EXPORT void gsContextUnbindShader(void);
QUELM_EXPORT void gsContextSetViewport(uint32_t width, uint32_t height);
QUELM_EXPORT void gsContextDrawRect(float x, float y, float width, float height, float rotation, float viewportWidth,
                                    float viewportHeight);

// Textures. createGsTexture reads height rows of stride bytes; stride below width x bytes per pixel,
// a zero size or no pixels give 0. createGsTextureFromBuffer does the same but also refuses
// (answers 0) a buffer of byteCount bytes shorter than height x stride.
QUELM_EXPORT void* createGsTexture(const void* pixels, uint32_t stride, int format, uint32_t width, uint32_t height);
QUELM_EXPORT void* createGsTextureFromBuffer(const void* pixels, uint64_t byteCount, uint32_t stride, int format,
                                             uint32_t width, uint32_t height);
QUELM_EXPORT void destroyGsTexture(void* texture);
QUELM_EXPORT bool gsTextureBindShaderResource(void* texture, int32_t slot);
QUELM_EXPORT void gsTextureUnbindShaderResource(void* texture);

// Constant buffers (up to 64 bytes reach the shader as `uniform vec4 constants[4]`)
QUELM_EXPORT void* createGsConstantBuffer(uint32_t size);
QUELM_EXPORT void destroyGsConstantBuffer(void* buffer);
QUELM_EXPORT void gsConstantBufferUpdate(void* buffer, const void* data, uint32_t count);

// Scenes
QUELM_EXPORT void* createGsScene(uint32_t width, uint32_t height);
QUELM_EXPORT void destroyGsScene(void* scene);
QUELM_EXPORT void gsSceneAddItem(void* scene, void* item);
QUELM_EXPORT void gsSceneRemoveItem(void* scene, void* item);
QUELM_EXPORT void gsSceneSortItem(void* scene);
QUELM_EXPORT uint32_t gsSceneItemCount(void* scene);
QUELM_EXPORT uint32_t gsSceneGetItems(void* scene, void** items, uint32_t capacity);
QUELM_EXPORT void gsSceneGetSize(void* scene, uint32_t* width, uint32_t* height);

// Items
QUELM_EXPORT void* createGsItem(float width, float height);
QUELM_EXPORT void destroyGsItem(void* item);
QUELM_EXPORT void gsItemSetPos(void* item, float x, float y);
QUELM_EXPORT void gsItemGetPos(void* item, float* x, float* y);
QUELM_EXPORT void gsItemSetSize(void* item, float width, float height);
QUELM_EXPORT void gsItemGetSize(void* item, float* width, float* height);
QUELM_EXPORT void gsItemSetRotation(void* item, float radians);
QUELM_EXPORT float gsItemGetRotation(void* item);
QUELM_EXPORT void gsItemSetZValue(void* item, int32_t z);
QUELM_EXPORT int32_t gsItemGetZValue(void* item);
QUELM_EXPORT void gsItemSetTexture(void* item, void** textures);
QUELM_EXPORT void gsItemSetShader(void* item, const char* name);
QUELM_EXPORT void gsItemSetConstantBuffer(void* item, void* buffer);
QUELM_EXPORT void gsItemSetCropSize(void* item, float width, float height);
QUELM_EXPORT void gsItemSetKeepAspect(void* item, bool value);
QUELM_EXPORT bool gsItemIsKeepAspect(void* item);
QUELM_EXPORT void gsItemSetVisible(void* item, bool value);
QUELM_EXPORT bool gsItemIsVisible(void* item);
QUELM_EXPORT void gsItemSetSelected(void* item, bool value);
QUELM_EXPORT bool gsItemIsSelected(void* item);
QUELM_EXPORT void gsItemSetHovered(void* item, bool value);
QUELM_EXPORT void gsItemSetHoverable(void* item, bool value);
QUELM_EXPORT bool gsItemIsHoverable(void* item);
QUELM_EXPORT void gsItemSetSelectable(void* item, bool value);
QUELM_EXPORT bool gsItemIsSelectable(void* item);
QUELM_EXPORT void gsItemEnableDraw(void* item);
QUELM_EXPORT void gsItemDisableDraw(void* item);

// Views. setTexture is called with (output, const QuelmTextureFrame*) after each draw.
QUELM_EXPORT void* createGsView(uint32_t width, uint32_t height, void* setTexture, void* output);
QUELM_EXPORT void destroyGsView(void* view);
QUELM_EXPORT void gsViewAttach(void* view);
QUELM_EXPORT void gsViewDetach(void* view);
QUELM_EXPORT void gsViewPresent(void* view);
QUELM_EXPORT void gsViewSetScene(void* view, void* scene);
QUELM_EXPORT void* gsViewGetScene(void* view);
QUELM_EXPORT void gsViewSetSize(void* view, uint32_t width, uint32_t height);
QUELM_EXPORT void gsViewGetSize(void* view, uint32_t* width, uint32_t* height);
QUELM_EXPORT void gsViewSetBackground(void* view, float red, float green, float blue, float alpha);
QUELM_EXPORT void gsViewSetPreviewPadding(void* view, float padding);
QUELM_EXPORT float gsViewGetPreviewScale(void* view);
QUELM_EXPORT void gsViewGetPreviewOffset(void* view, float* x, float* y);
QUELM_EXPORT void gsViewSetUserScale(void* view, float scale);
QUELM_EXPORT float gsViewGetClampX(void* view);
QUELM_EXPORT float gsViewGetClampY(void* view);
QUELM_EXPORT void gsViewSetClampX(void* view, float value);
QUELM_EXPORT void gsViewSetClampY(void* view, float value);
QUELM_EXPORT void gsViewDrawScene(void* view, uint32_t width, uint32_t height);
// Per thread: the function gsDeviceDrawDisplay calls on this thread, or 0 for the engine's own
// drawing (the scene at the preview scale).
QUELM_EXPORT void gsViewSetDrawFunction(void* function);

// Filters
QUELM_EXPORT void* createGsFilter(uint32_t width, uint32_t height);
QUELM_EXPORT void destroyGsFilter(void* filter);
QUELM_EXPORT void gsFilterAttach(void* filter);
QUELM_EXPORT void gsFilterDetach(void* filter);
QUELM_EXPORT void gsFilterSetGsItem(void* filter, void* item);
QUELM_EXPORT void* gsFilterGetOutputTexture(void* filter);

// Raw NV12 output. Frames are delivered only to outputs started on the thread that calls
// gsDeviceOutputFrame; the planes stay valid until that output renders again or stops.
QUELM_EXPORT void* createGsOutputRaw(void* scene, uint32_t width, uint32_t height);
QUELM_EXPORT void destroyGsOutputRaw(void* raw);
QUELM_EXPORT void gsOutputRawStart(void* raw, void* frameFunction);
QUELM_EXPORT void gsOutputRawStop(void* raw);

// Audio mixer: s16 stereo; volume 0-100; mix sums saturating and fills the whole buffer.
QUELM_EXPORT void* createBlockingAudioMixer(void);
QUELM_EXPORT void destroyBlockingAudioMixer(void* mixer);
QUELM_EXPORT int64_t blockingAudioMixerAddChannel(void* mixer);
QUELM_EXPORT void blockingAudioMixerPushSample(void* mixer, int64_t channel, const void* data, uint32_t count,
                                               int32_t volume);
QUELM_EXPORT void blockingAudioMixerDoMix(void* mixer, void* output, uint32_t count);

// Tempo controller (s16 interleaved). Pushing 0 frames marks the end of the input: the frames
// the stretcher still holds back become readable.
QUELM_EXPORT void* createSoundTouchContoller(uint32_t sampleRate, uint32_t channels, uint32_t tempoPercent);
QUELM_EXPORT void destroySoundTouchController(void* tempo);
QUELM_EXPORT void soundTouchControllerPushSamples(void* tempo, const void* data, uint32_t frames);
QUELM_EXPORT uint32_t soundTouchControllerReadSamples(void* tempo, void* output, uint32_t capacity);

#ifdef __cplusplus
}
#endif
