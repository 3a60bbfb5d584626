// Short time slices for the calling thread: granted with the thread's nice value kept, and not
// passed on to threads started afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "tressel/runtime/thread_latency.h"

using namespace std::chrono_literals;

namespace {

int ownNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

TEST(ThreadLatency, ShortSlicesKeepTheNiceValueAndAreNotInherited) {
    struct Result {
        bool granted = false;
        std::chrono::microseconds before{}, after{}, child{};
        int niceBefore = 0, niceAfter = 0;
    } r;
    // On a thread of its own, so the test program's threads keep their defaults.
    std::thread([&r] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 3);
        r.niceBefore = ownNice();
        r.before = tressel::currentTimeSlice();
        r.granted = tressel::requestShortTimeSlices(500us);
        r.after = tressel::currentTimeSlice();
        r.niceAfter = ownNice();
        std::thread([&r] { r.child = tressel::currentTimeSlice(); }).join();
    }).join();

    ASSERT_TRUE(r.granted);
    EXPECT_EQ(r.niceAfter, r.niceBefore);
    EXPECT_EQ(r.niceBefore, 3);
    if (r.after != 500us) GTEST_SKIP() << "this kernel keeps no slice per thread";
    EXPECT_NE(r.before, 500us);
    EXPECT_EQ(r.child, r.before) << "a thread started later took over the short slices";
}

} // namespace
