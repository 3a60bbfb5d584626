#include "tressel/render/device_lock_wait.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "quelm/ffi/gs_device_ffi.h"
#include "quelm/gs_device.h"
#include "quelm/media_core.h"

namespace tressel {

namespace {

// One thread of its own: the global pool may be busy decoding images for seconds.
QThreadPool& waiterPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives until the process ends, like the engine's device
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

QCoro::Task<> deviceLockFree() {
    if (!quelm::MediaCore::isInitialized()) co_return;
    // The helper thread calls the engine through the calling thread's binding.
    const quelm::SymbolLookup* lookup = &quelm::MediaCore::lookup();
    QFuture<void> free = QtConcurrent::run(&waiterPool(), [lookup] {
        try {
            if (quelm::GsDeviceFFI::_lookup != lookup) {
                quelm::GsDeviceFFI::_lookup = lookup;
                quelm::GsDeviceFFI::_gsDeviceEnterPtr.reset();
                quelm::GsDeviceFFI::_gsDeviceLeavePtr.reset();
            }
            quelm::GsDevice::enterContext();
            quelm::GsDevice::leaveContext();
        } catch (...) {
            // The caller's own attempt meets the same failure and reports it.
        }
    });
    co_await free;
}

QCoro::Task<> enterDeviceLock() {
    try {
        if (quelm::GsDevice::tryEnterContext()) co_return;
    } catch (...) {
        // An engine without the call: the plain lock below, after the wait.
    }
    auto free = deviceLockFree();
    co_await free;
    quelm::GsDevice::enterContext();
}

} // namespace tressel
