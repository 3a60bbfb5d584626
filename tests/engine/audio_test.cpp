// Mixer and tempo controller wrappers, against the stand-in engine.
#include <gtest/gtest.h>

#include <vector>

#include "mock_engine.h"
#include "quelm/quelm.h"

using namespace quelm;

// The mock hands out different ids for the two channels and logs each push with its channel, first
// data byte, size and volume, so the test can tell from the text which push went where.
TEST(EngineAudio, MixerPassesChannelsBytesAndVolume) {
    mock::onBoundThread([] {
        BlockingAudioMixer mixer = BlockingAudioMixer::create();
        std::int64_t left = mixer.addChannel(), right = mixer.addChannel();
        EXPECT_NE(left, right);
        // 3528 bytes are 882 frames of 4 bytes. The other push writes the same size as 17640 / 5,
        // so both log lines end up with 3528. The output starts at zero, so 0x5a at both ends
        // shows that the mixer filled the whole buffer.
        std::vector<std::uint8_t> block(3528, 9), out(3528, 0);
        mixer.pushSample(left, block.data(), std::uint32_t(block.size()), 100);
        mixer.pushSample(right, block.data(), 17640 / 5, 0);
        mixer.mix(out.data(), std::uint32_t(out.size()));
        EXPECT_EQ(out.front(), 0x5a);
        EXPECT_EQ(out.back(), 0x5a);
        char expected[96];
        std::snprintf(expected, sizeof expected, "blockingAudioMixerPushSample(%lld,9,3528,100)", (long long)left);
        EXPECT_EQ(mock::count(expected), 1);
        std::snprintf(expected, sizeof expected, "blockingAudioMixerPushSample(%lld,9,3528,0)", (long long)right);
        EXPECT_EQ(mock::count(expected), 1);
        EXPECT_EQ(mock::count("blockingAudioMixerDoMix(3528)"), 1);
    });
}

TEST(EngineAudio, TempoControllerIsMadeForStereo44100AndReadsUntilEmpty) {
    mock::onBoundThread([] {
        SoundTouchController tempo = SoundTouchController::create(200);
        EXPECT_EQ(mock::count("createSoundTouchContoller(44100,2,200)"), 1);
        std::vector<std::uint8_t> block(882 * 4, 1);
        tempo.pushSamples(block.data(), 882);
        std::uint32_t total = 0;
        // At tempo 200 the mock turns 882 pushed frames into 882 * 100 / 200 = 441. The first read
        // returns 441 and the second returns 0, which ends the loop.
        for (std::uint32_t n; (n = tempo.readSamples(block.data(), 882)) != 0;) total += n;
        EXPECT_EQ(total, 441u);
        tempo.flush();
        EXPECT_EQ(mock::count("soundTouchControllerPushSamples(882)"), 1);
        // A flush reaches the engine as a push of zero frames.
        EXPECT_EQ(mock::count("soundTouchControllerPushSamples(0)"), 1);
    });
    EXPECT_EQ(mock::count("destroySoundTouchController"), 1);
}
