#pragma once
// Scheduling hints for threads that must run soon after they wake, such as the user-interface
// thread whose 30 ms timer moves the play position frame by frame.
// Header only: the host services use it too.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace tressel {

namespace thread_latency_detail {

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

inline bool readAttributes(SchedulingAttributes& attr) {
    attr = {};
    return syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0;
}

} // namespace thread_latency_detail

// Asks the kernel for short time slices for the calling thread. On a busy machine a thread that
// wakes then runs as soon as the slice of the thread on its processor ends, instead of after
// the full slices of the threads queued there; its share of processor time stays the same.
// Threads that the calling thread starts later do not inherit the request. Keeps the thread's
// policy and nice value. False when the kernel refuses it; kernels without the request accept
// it and go on as before.
inline bool requestShortTimeSlices(std::chrono::microseconds slice) {
    using namespace thread_latency_detail;
    SchedulingAttributes attr;
    if (!readAttributes(attr)) return false;
    // Only the time-sharing policies take a slice; real-time and deadline threads are left alone.
    if (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH) return false;
    attr.size = sizeof attr;
    attr.flags = kResetOnFork; // threads started from here keep the default
    attr.runtime = static_cast<std::uint64_t>(std::chrono::nanoseconds(slice).count());
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

// The calling thread's time slice as the kernel reports it; zero where it reports none.
inline std::chrono::microseconds currentTimeSlice() {
    using namespace thread_latency_detail;
    SchedulingAttributes attr;
    if (!readAttributes(attr)) return std::chrono::microseconds(0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(attr.runtime));
}

} // namespace tressel
