#pragma once
// GsDevice: the engine's one device of the process, as static calls.
//
// The user-interface thread creates the device and registers the shaders at start-up; worker
// threads that render open their own context with initThreadContext and close it as their last
// engine call. The device lock (enterContext/leaveContext, or a GsDeviceLock) serialises render
// passes between threads; it is never taken twice on one thread.
#include <QString>
#include <cstdint>

namespace quelm {

class GsDevice {
public:
    static bool createGsDevice();
    static void addShader(const QString& name, const QString& vertexSource, const QString& pixelSource);
    static void enterContext();
    static void leaveContext();
    // Takes the device lock only when it is free at once; false (nothing taken) otherwise.
    static bool tryEnterContext();
    static void initThreadContext();
    static void uninitThreadContext();
    // Runs every attached filter.
    static void handleFiler();
    // Before taking the device lock for a pass: the work of the next pass that needs no lock
    // (storage of filter targets, uploads of the pictures to draw).
    static void prepareRender();
    // Renders one frame of every started raw output; their frame callbacks run inside this call.
    // An exception thrown by a frame consumer is rethrown here after the engine returned.
    static void outputFrame(std::uint64_t pts);
    // Draws every attached view; the view draw function runs inside this call, and what it
    // throws is rethrown here after the engine returned.
    static void drawDisplay();
};

// Holds the device lock for one scope; leaves it on every path out.
class GsDeviceLock {
public:
    GsDeviceLock() { GsDevice::enterContext(); }
    ~GsDeviceLock();
    GsDeviceLock(const GsDeviceLock&) = delete;
    GsDeviceLock& operator=(const GsDeviceLock&) = delete;
};

} // namespace quelm
