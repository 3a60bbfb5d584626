/*
 * Passes the device calls on to the engine, which keeps all the state; this class has none.
 * Strings are converted to UTF-8 on the way, and the two calls that run program callbacks go
 * through a wrapper.
 */
#include "quelm/gs_device.h"

#include "quelm/ffi/gs_device_ffi.h"
#include "quelm/handle_detail.h"

namespace quelm {

bool GsDevice::createGsDevice() { return GsDeviceFFI::createGsDevice(); }

void GsDevice::addShader(const QString& name, const QString& vertexSource, const QString& pixelSource) {
    // Named locals keep the UTF-8 bytes alive until the engine call returns; the pointers below
    // point into them.
    QByteArray n = name.toUtf8(), v = vertexSource.toUtf8(), p = pixelSource.toUtf8();
    GsDeviceFFI::gsDeviceAddShader(n.constData(), v.constData(), p.constData());
}

void GsDevice::enterContext() { GsDeviceFFI::gsDeviceEnter(); }
void GsDevice::leaveContext() { GsDeviceFFI::gsDeviceLeave(); }
bool GsDevice::tryEnterContext() { return GsDeviceFFI::gsDeviceTryEnter(); }
void GsDevice::initThreadContext() { GsDeviceFFI::gsDeviceInitThreadContext(); }
void GsDevice::uninitThreadContext() { GsDeviceFFI::gsDeviceUninitThreadContext(); }
void GsDevice::handleFiler() { GsDeviceFFI::gsDeviceHandleFilter(); }

void GsDevice::prepareRender() { GsDeviceFFI::gsDevicePrepareRender(); }

void GsDevice::outputFrame(std::uint64_t pts) {
    // Frame callbacks run inside the engine call, so a consumer's exception is held back until the
    // engine has returned.
    detail::callWithCallbacks([pts] { GsDeviceFFI::gsDeviceOutputFrame(pts, 1u); });
}

void GsDevice::drawDisplay() {
    detail::callWithCallbacks([] { GsDeviceFFI::gsDeviceDrawDisplay(); });
}

GsDeviceLock::~GsDeviceLock() {
    detail::releaseInDestructor("the device lock", [] { GsDevice::leaveContext(); });
}

} // namespace quelm
