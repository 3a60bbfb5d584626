#pragma once
// Scheduling hints for threads that must run soon after they wake, such as the user-interface
// thread whose 30 ms timer moves the play position frame by frame.
#include <chrono>

namespace tressel {

// Asks the kernel for short time slices for the calling thread. On a busy machine a thread that
// wakes then runs as soon as the slice of the thread on its processor ends, instead of after
// the full slices of the threads queued there; its share of processor time stays the same.
// Threads that the calling thread starts later do not inherit the request. Keeps the thread's
// policy and nice value. False when the kernel refuses it; kernels without the request accept
// it and go on as before.
bool requestShortTimeSlices(std::chrono::microseconds slice);

// The calling thread's time slice as the kernel reports it; zero where it reports none.
std::chrono::microseconds currentTimeSlice();

} // namespace tressel
