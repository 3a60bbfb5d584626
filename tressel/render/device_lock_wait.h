#pragma once
// Waiting for the engine's device lock without blocking the calling thread's event loop.
//
// The preview render thread holds the lock for a whole render pass, which can take tens of
// milliseconds when the engine has new targets to allocate or new pictures to upload. The
// user-interface thread must not stand still for that: its timers drive playback. When the lock
// is taken, it awaits deviceLockFree() first, then takes the lock itself, which by then is free
// unless a new pass slipped in (the render thread pauses 30 ms between passes, so that is rare
// and short). When the lock is free it is taken at once, so nothing waits for the event loop.
#include <QCoro/QCoroTask>

namespace tressel {

// Completes on the calling thread once the device lock has been free: a helper thread takes and
// releases it. Completes at once when the engine is not bound on the calling thread (the caller's
// own lock attempt then reports that).
QCoro::Task<> deviceLockFree();

// Takes the device lock for the calling thread: at once, without suspending, when it is free;
// otherwise after deviceLockFree(). Throws what the engine's lock call throws. The caller leaves
// the lock (GsDevice::leaveContext).
QCoro::Task<> enterDeviceLock();

} // namespace tressel
