#pragma once
// Shared pieces of the playback tests: the engine bound on the test thread, a music slice that
// gives a constant tone, sample access in packets, and waiting while the event loop runs.
#include <QByteArray>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_project.h"

namespace tressel::test {

// 100 ms windows of a constant sample value on both channels, cut like a real slice's sound:
// a window that begins before the slice answers only the part from its start, in whole 10 ms.
class ToneSlice : public EditMusicSlice {
public:
    ToneSlice(std::int64_t start, std::int64_t duration, std::int16_t value)
        : EditMusicSlice(duration, QStringLiteral("/media/tone.wav"), start), value(value) {}

    QCoro::Task<std::optional<QByteArray>> readAudioSamples(std::int64_t t, std::int64_t length) override {
        auto self = shared_from_this();
        reads.push_back(t);
        if (delayMs > 0) {
            auto waiting = delay(std::chrono::milliseconds(delayMs));
            co_await waiting;
        }
        if (failReads) throw std::runtime_error("the sound of this file is damaged");
        const std::int64_t end = start() + duration();
        if (t + length <= start() || t >= end) co_return std::nullopt;
        const std::int64_t from = std::max(t, start());
        const std::int64_t ms = (t + length - from) / 10 * 10;
        const std::int64_t frames = ms * 44100 / 1000;
        QByteArray pcm(int(frames * 4), Qt::Uninitialized);
        auto* samples = reinterpret_cast<std::int16_t*>(pcm.data());
        for (std::int64_t i = 0; i < frames * 2; ++i) samples[i] = value;
        co_return pcm;
    }

    std::int16_t value;
    int delayMs = 0;
    bool failReads = false;
    std::vector<std::int64_t> reads;
};

// The left sample of frame i of a packet.
inline std::int16_t leftSample(const QByteArray& packet, int frame) {
    std::int16_t s;
    std::memcpy(&s, packet.constData() + frame * 4, 2);
    return s;
}

// Whether frames [from, to) of a packet all hold `value` on both channels.
inline ::testing::AssertionResult framesHold(const QByteArray& packet, int from, int to, std::int16_t value) {
    for (int f = from; f < to; ++f) {
        for (int c = 0; c < 2; ++c) {
            std::int16_t s;
            std::memcpy(&s, packet.constData() + f * 4 + c * 2, 2);
            if (s != value)
                return ::testing::AssertionFailure() << "frame " << f << " channel " << c << " is " << s << ", not "
                                                     << value;
        }
    }
    return ::testing::AssertionSuccess();
}

// Runs a task to its end while the event loop turns; false when it did not end in time.
template <typename T>
bool finishes(QCoro::Task<T> task, int timeoutMs = 10000) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<T> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
        }
        *done = true;
    }(std::move(task), done);
    return QTest::qWaitFor([&] { return *done; }, timeoutMs);
}

// The value a task yields, waiting while the event loop turns.
template <typename T>
T resultOf(QCoro::Task<T> task, int timeoutMs = 10000) {
    auto result = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result) -> QCoro::Task<> {
        *result = co_await std::move(task);
    }(std::move(task), result);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, timeoutMs));
    return result->value_or(T{});
}

} // namespace tressel::test
