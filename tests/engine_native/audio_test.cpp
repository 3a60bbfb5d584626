// The engine's mixer and tempo controller.
#include "quelm_engine/quelm_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<int16_t> constant(size_t samples, int16_t value) { return std::vector<int16_t>(samples, value); }

// One mixer serves all cases, so a push that was not consumed by its own mix would spoil the next
// result. Volumes are percentages: 20000 at 50 on both channels gives 10000 + 10000 = 20000, while
// 30000 + 30000 = 60000 is held at 32767.
TEST(Mixer, SumsSaturatingWithVolumeAndFillsTheWholeBuffer) {
    void* mixer = createBlockingAudioMixer();
    const int64_t a = blockingAudioMixerAddChannel(mixer);
    const int64_t b = blockingAudioMixerAddChannel(mixer);
    EXPECT_NE(a, b);
    struct Case {
        int16_t va;
        int32_t volA;
        int16_t vb;
        int32_t volB;
        int16_t expected;
    } cases[] = {
        {1000, 100, 2000, 100, 3000},     {30000, 100, 30000, 100, 32767}, {-30000, 100, -30000, 100, -32768},
        {20000, 50, 20000, 50, 20000},    {12000, 0, 500, 100, 500},       {1000, 150, 0, 100, 1000}, // clamped to 100
        {-32768, 100, -1, 100, -32768},
    };
    for (const Case& c : cases) {
        const auto sa = constant(8, c.va), sb = constant(8, c.vb);
        // Sizes are in bytes: 8 samples of 2 bytes make 16.
        blockingAudioMixerPushSample(mixer, a, sa.data(), 16, c.volA);
        blockingAudioMixerPushSample(mixer, b, sb.data(), 16, c.volB);
        // The non-zero fill makes a sample that the mixer fails to write visible.
        std::vector<int16_t> out(8, 7);
        blockingAudioMixerDoMix(mixer, out.data(), 16);
        for (int16_t s : out) EXPECT_EQ(s, c.expected) << c.va << "@" << c.volA << " + " << c.vb << "@" << c.volB;
    }
    destroyBlockingAudioMixer(mixer);
}

TEST(Mixer, SilenceWhereNothingWasPushed) {
    void* mixer = createBlockingAudioMixer();
    const int64_t a = blockingAudioMixerAddChannel(mixer);
    blockingAudioMixerAddChannel(mixer);
    std::vector<int16_t> out(8820, 1234);
    // 17640 bytes are the 8820 samples of `out`; all must be overwritten with silence even though
    // neither channel has data.
    blockingAudioMixerDoMix(mixer, out.data(), 17640); // no channel pushed
    for (int16_t s : out) ASSERT_EQ(s, 0);
    // Only 100 of the 8820 samples are supplied, so the mixer has to fill the rest with zeros.
    const auto shortBlock = constant(100, 500);
    blockingAudioMixerPushSample(mixer, a, shortBlock.data(), 200, 100);
    blockingAudioMixerPushSample(mixer, 9999, shortBlock.data(), 200, 100); // unknown channel: ignored
    out.assign(8820, 1234);
    blockingAudioMixerDoMix(mixer, out.data(), 17640);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < 100 ? 500 : 0) << i;
    // Consumed: the next period is silent again.
    out.assign(8820, 1234);
    blockingAudioMixerDoMix(mixer, out.data(), 17640);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    destroyBlockingAudioMixer(mixer);
}

// Pushes `seconds` of a stereo sine in 882-frame blocks the way an export does, reading after
// every block, then marks the end and reads the rest.
size_t stretchedFrames(uint32_t tempo, int seconds) {
    void* st = createSoundTouchContoller(44100, 2, tempo);
    // One block is 882 stereo frames, which is 20 ms at 44100 Hz; that is why the loop below runs
    // 50 times per second of sound. The same buffer serves for pushing and reading, so every block
    // is filled completely before it is pushed.
    std::vector<int16_t> block(882 * 2);
    size_t produced = 0;
    size_t t = 0;
    // Reads until the controller returns 0, which means nothing is ready at the moment, not that
    // the stream has ended. The returned count is in frames, not samples.
    auto drain = [&] {
        for (;;) {
            const uint32_t n = soundTouchControllerReadSamples(st, block.data(), 882);
            if (n == 0) break;
            produced += n;
        }
    };
    for (int b = 0; b < seconds * 50; ++b) {
        // `t` keeps counting across blocks, so the sine has no jump in phase where two blocks
        // meet.
        for (size_t i = 0; i < 882; ++i, ++t) {
            const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(t) / 44100));
            block[2 * i] = block[2 * i + 1] = v;
        }
        soundTouchControllerPushSamples(st, block.data(), 882);
        drain();
    }
    // The controller can hold back input while it waits for more, so the end mark must come before
    // the last drain or the tail would be missing from the count.
    soundTouchControllerPushSamples(st, nullptr, 0); // end of input
    drain();
    destroySoundTouchController(st);
    return produced;
}

// Tempo is a percentage, and the output length is the input length divided by it. Two seconds are
// 88200 frames: 200 gives 44100, 50 gives 176400 and 100 leaves 88200, each within 5 percent
// because stretching works on stretches of sound rather than single frames.
TEST(Tempo, OutputLengthFollowsTheTempo) {
    struct Case {
        uint32_t tempo;
        double expected;
    } cases[] = {{200, 44100.0 * 2 / 2.0}, {50, 44100.0 * 2 / 0.5}, {100, 44100.0 * 2}};
    for (const Case& c : cases) {
        const double got = static_cast<double>(stretchedFrames(c.tempo, 2));
        EXPECT_NEAR(got, c.expected, c.expected * 0.05) << "tempo " << c.tempo;
    }
}

// Pushes twenty equal blocks and the end mark before reading anything, unlike stretchedFrames,
// which reads after every block. The 17640 input frames should come out as about 8820, give or
// take 441.
TEST(Tempo, OneBlockAtDoubleSpeedComesOutAtAboutHalf) {
    void* st = createSoundTouchContoller(44100, 2, 200);
    std::vector<int16_t> block(882 * 2, 1000);
    size_t produced = 0;
    for (int k = 0; k < 20; ++k) soundTouchControllerPushSamples(st, block.data(), 882);
    // All pushes are done by now, so `block` can be reused as the read buffer.
    soundTouchControllerPushSamples(st, nullptr, 0);
    while (uint32_t n = soundTouchControllerReadSamples(st, block.data(), 882)) produced += n;
    EXPECT_NEAR(static_cast<double>(produced), 441.0 * 20, 441.0 * 20 * 0.05);
    destroySoundTouchController(st);
}

} // namespace
