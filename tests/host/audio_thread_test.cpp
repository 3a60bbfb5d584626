// The host's audio thread, whose pump keeps the played count fresh, asks for short time slices;
// the thread that made it keeps its own.
#include <gtest/gtest.h>

#include <future>

#include "platform/dorv_host/audio_io.h"
#include "tressel/runtime/thread_latency.h"

namespace {

TEST(AudioThread, AsksForShortTimeSlices) {
    const auto own = tressel::currentTimeSlice();
    if (own == std::chrono::microseconds(0)) GTEST_SKIP() << "this kernel reports no slice";
    dorv::AudioThread thread;
    std::promise<std::chrono::microseconds> slice;
    thread.post([&slice] { slice.set_value(tressel::currentTimeSlice()); });
    auto answer = slice.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), dorv::AudioThread::kAudioThreadSlice);
    EXPECT_EQ(tressel::currentTimeSlice(), own);
}

} // namespace
