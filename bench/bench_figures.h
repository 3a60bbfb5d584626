// The figures every bench program prints beside its own: the machine's load and core count, and
// the processor time spent by this process, by its threads and by the child programs it waited
// for. The machine a bench runs on is shared, so a frame rate or a time means little without the
// load beside it, and the processor time per unit of work is the figure that does not follow the
// share of the machine a run happened to get. Header only, no Qt, so every bench can use it.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace bench {

// The three load averages of /proc/loadavg ("8.12 7.90 6.55"), "?" where it cannot be read.
inline std::string loadText() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "?";
    return one + " " + five + " " + fifteen;
}

// The processors online.
inline long coreCount() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : 1;
}

inline double usageMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

// Processor time of this whole process (every thread), in milliseconds.
inline double processCpuMs() { return usageMs(RUSAGE_SELF); }

// Processor time of the calling thread alone, in milliseconds.
inline double threadCpuMs() { return usageMs(RUSAGE_THREAD); }

// Processor time of the child programs this process has waited for, in milliseconds.
inline double childrenCpuMs() { return usageMs(RUSAGE_CHILDREN); }

// The line's closing word.
inline const char* verdict(bool met) { return met ? "met" : "not met"; }

} // namespace bench
