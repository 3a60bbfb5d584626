// The decoder slot with creations that end at once or later: every request gets the one
// decoder, and a take during a creation releases what it makes.
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <gtest/gtest.h>

#include "support/run_task.h"
#include "tressel/ui/view_model/decoder_slot.h"

namespace tressel::test {
namespace {

// A decoder whose creation ends at once, or when the test fulfils `gate`.
struct FakeDecoder {
    static inline int created = 0;
    static inline int destroyed = 0;
    static inline bool immediate = true;
    static inline std::shared_ptr<QPromise<void>> gate;

    static QCoro::Task<std::shared_ptr<FakeDecoder>> create(MediaInfo) {
        ++created;
        if (!immediate) {
            auto waiting = gate->future();
            co_await waiting;
        }
        co_return std::make_shared<FakeDecoder>();
    }
    QCoro::Task<> destroy() {
        ++destroyed;
        co_return;
    }
};

class DecoderSlotTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        FakeDecoder::created = FakeDecoder::destroyed = 0;
        FakeDecoder::immediate = GetParam();
        FakeDecoder::gate = std::make_shared<QPromise<void>>();
        FakeDecoder::gate->start();
    }
    void open() {
        if (FakeDecoder::gate->future().isFinished()) return;
        FakeDecoder::gate->finish();
    }
    DecoderSlot<FakeDecoder> slot;
};

TEST_P(DecoderSlotTest, EveryRequestGetsTheOneDecoder) {
    auto first = slot.open(MediaInfo());
    auto second = slot.open(MediaInfo());
    open();
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(slot.current(), a);
    EXPECT_EQ(runTask(slot.open(MediaInfo())), a);
    EXPECT_EQ(FakeDecoder::created, 1);
    EXPECT_FALSE(slot.opening());
}

TEST_P(DecoderSlotTest, ATakeDuringTheCreationReleasesItsDecoder) {
    auto waiting = slot.open(MediaInfo());
    const auto taken = slot.take();
    open();
    const auto got = runTask(std::move(waiting));
    if (GetParam()) {
        // Created before the take: the request had it and the take handed it out.
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(got, taken);
        EXPECT_EQ(FakeDecoder::destroyed, 0);
    } else {
        EXPECT_EQ(taken, nullptr);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(FakeDecoder::destroyed, 1);
    }
    EXPECT_EQ(slot.current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Creations, DecoderSlotTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AtOnce" : "Later"; });

} // namespace
} // namespace tressel::test
