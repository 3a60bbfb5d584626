#include "tressel/runtime/thread_latency.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace tressel {

namespace {

// The kernel's scheduling attributes in their first layout (the kernel takes any size from it
// on); the C library has no declaration of its own that goes with <sched.h>.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime; // for the time-sharing policies: the requested slice, nanoseconds
    std::uint64_t deadline;
    std::uint64_t period;
};

constexpr std::uint64_t kResetOnFork = 0x01;

bool readAttributes(SchedulingAttributes& attr) {
    attr = {};
    return syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0;
}

} // namespace

bool requestShortTimeSlices(std::chrono::microseconds slice) {
    SchedulingAttributes attr;
    if (!readAttributes(attr)) return false;
    // Only the time-sharing policies take a slice; real-time and deadline threads are left alone.
    if (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH) return false;
    attr.size = sizeof attr;
    attr.flags = kResetOnFork; // threads started from here keep the default
    attr.runtime = static_cast<std::uint64_t>(std::chrono::nanoseconds(slice).count());
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

std::chrono::microseconds currentTimeSlice() {
    SchedulingAttributes attr;
    if (!readAttributes(attr)) return std::chrono::microseconds(0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(attr.runtime));
}

} // namespace tressel
