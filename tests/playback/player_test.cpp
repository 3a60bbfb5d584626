// The project player against the gmock host and our engine's mixer: the frame grid, the play
// position from the played samples, what each packet holds, the top-up rule and the end.
#include <QSignalSpy>

#include "support/fake_dorv_host.h"
#include "playback_support.h"
#include "tressel/embeded_plugin/audio_player.h"
#include "tressel/ui/view_model/edit_project_player.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {
namespace {

using ::testing::_;
using ::testing::Return;

// Checks the rounding of times to frames, then plays projects through a fake host that captures
// each packet of sound. A test adds tones of constant value, starts the player, which fills the
// queue at once, and then calls updateProgress by hand as the poll would. Two fields set what the
// host reports, the frames played and the samples still queued, so time moves only as a test
// dictates. The captured packets, the project's play position and a count of end callbacks give
// the results.
TEST(FrameGrid, SnapsWithinEachHundredMilliseconds) {
    // Within a hundred, 0 to 32 give 0, 33 to 65 give 33, and 66 to 98 give 66. The last
    // millisecond goes up to the next hundred, as 2299 does to 2300.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},     {32, 0},     {33, 33},    {65, 33},    {66, 66},    {98, 66},
        {99, 100},  {1199, 1200}, {1165, 1133}, {1166, 1166}, {2234, 2233}, {2299, 2300},
    };
    for (auto [t, snapped] : cases) EXPECT_EQ(frameGridPts(t), snapped) << "t = " << t;
}

// The host's answers are read from the fields below at each call, so a test changes them between
// polls without new expectations.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ON_CALL(*fake, createAudioPlayer()).WillByDefault(Return(7));
        ON_CALL(*fake, audioPlayerStart(_)).WillByDefault([](int64_t) { return ready(true); });
        // Packets are kept in the order they were written, so an index times 100 ms is the offset
        // from the start position.
        ON_CALL(*fake, audioPlayerWriteBuffer(_)).WillByDefault([this](const dorv::PlayerBufferRequest& r) {
            EXPECT_EQ(r.handle, 7);
            written.push_back(r.buffer);
        });
        ON_CALL(*fake, audioPlayerGetProgress(_)).WillByDefault([this](int64_t) { return played; });
        ON_CALL(*fake, audioPlayerGetBufferSamples(_)).WillByDefault([this](int64_t) { return queued; });
    }
    void TearDown() override { ChangeStack::instance().clearHistory(); }

    // Adds music tracks until the requested index exists, so that tones can overlap on different
    // tracks. The duration is updated because the player takes its end from it.
    std::shared_ptr<ToneSlice> addTone(std::int64_t start, std::int64_t duration, std::int16_t value,
                                       std::size_t musicTrack = 0) {
        while (project->musicTracks.size() <= musicTrack)
            project->musicTracks.push_back(std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::music));
        auto tone = std::make_shared<ToneSlice>(start, duration, value);
        project->musicTracks[musicTrack]->addEditSlice(tone);
        project->updateDuration();
        return tone;
    }

    // Returns once the start has completed, with the first packets already written. The callback
    // counts ends and does not stop the player, so polling can go on past the end.
    std::shared_ptr<EditProjectPlayer> startedPlayer() {
        auto player = std::make_shared<EditProjectPlayer>(project, [this] { ++ends; });
        EXPECT_TRUE(resultOf(player->start()));
        return player;
    }

    ScopedFakeHost fake;
    EditProjectPtr project = EditProject::create();
    std::vector<QByteArray> written;
    // Counted in frames at 44100 per second, not in bytes or milliseconds.
    std::int64_t played = 0;
    // High enough that a poll mixes nothing until a test lowers it.
    std::int64_t queued = 100000;
    int ends = 0;
};

TEST_F(PlayerTest, PacketsHoldEverySliceAtItsVolumeAndPlace) {
    auto muted = addTone(0, 1000, 1000);
    muted->setMute(true);
    // A second track is needed for a tone that overlaps the first.
    auto late = addTone(40, 960, 3000, 1); // begins 40 ms into the first packet
    late->setVolume(64);                    // half: the mixer gets 50 %

    auto player = startedPlayer();
    // Starting fills the queue with 20 packets of 100 ms, which is why mixPosition reads 2000
    // below.
    ASSERT_EQ(written.size(), 20u);
    // Packets are full-sized even where a slice gives less: the late tone answers just 60 ms for
    // the first one.
    for (const auto& packet : written) ASSERT_EQ(packet.size(), kAudioSamplePackageSize);
    // 40 ms at 44100 frames per second is 1764 frames, and a whole packet holds 4410.
    EXPECT_TRUE(framesHold(written[0], 0, 1764, 0));     // 40 ms of silence
    EXPECT_TRUE(framesHold(written[0], 1764, 4410, 1500)); // then the late slice at half volume
    EXPECT_TRUE(framesHold(written[1], 0, 4410, 1500));
    EXPECT_TRUE(framesHold(written[10], 0, 4410, 0)); // both slices end at 1000
    // The muted slice is still read for every packet, and gave nothing.
    EXPECT_EQ(muted->reads.size(), 20u);
    EXPECT_EQ(muted->reads.front(), 0);
    EXPECT_EQ(player->mixPosition(), 2000);
    // Separate channels let one slice be muted while the other keeps its own volume.
    EXPECT_NE(muted->mixerChannel(), late->mixerChannel());
}

TEST_F(PlayerTest, EveryPollWithALowQueueTopsUpOnePacket) {
    auto tone = addTone(0, 5000, 500);
    auto player = startedPlayer();
    ASSERT_EQ(written.size(), 20u);

    // The limit lies somewhere between the two queue lengths used here, 1000 and 30000.
    queued = 30000; // enough queued: no mix
    ASSERT_TRUE(finishes(player->updateProgress()));
    EXPECT_EQ(written.size(), 20u);

    queued = 1000;
    ASSERT_TRUE(finishes(player->updateProgress()));
    EXPECT_EQ(written.size(), 21u);
    // The host still reports a low queue, so another poll adds another packet; a single poll does
    // not keep mixing until the queue is full.
    ASSERT_TRUE(finishes(player->updateProgress()));
    EXPECT_EQ(written.size(), 22u);
    EXPECT_TRUE(framesHold(written.back(), 0, 4410, 500));
    // 22 packets of 100 ms have been mixed since position 0.
    EXPECT_EQ(player->mixPosition(), 2200);

    // Two polls at once: the second finds the first still mixing and adds nothing.
    tone->delayMs = 50;
    auto first = player->updateProgress();
    // Called before the first is awaited, while the delayed read keeps that one suspended.
    auto second = player->updateProgress();
    ASSERT_TRUE(finishes(std::move(first)));
    ASSERT_TRUE(finishes(std::move(second)));
    EXPECT_EQ(written.size(), 23u);
    // The mixing mark must be cleared afterwards, or no later poll could add a packet.
    EXPECT_FALSE(player->isMixing());
}

// A slice whose sound cannot be read is silent, alone: the player starts, its packets hold the
// other slices, and the failure is logged once for the run, not once per packet.
TEST_F(PlayerTest, ASliceWhoseSoundFailsIsSilentAndLoggedOnce) {
    auto broken = addTone(0, 5000, 1000);
    broken->failReads = true;
    addTone(0, 5000, 2000, 1);
    int logged = 0;
    // Counts just the messages that begin with this text, so other log lines do not disturb the
    // result.
    ON_CALL(*fake, writeLog(_)).WillByDefault([&](const dorv::LogRequest& r) {
        if (r.content.startsWith("slice sound read error: the sound of this file is damaged")) ++logged;
    });
    auto player = startedPlayer();
    ASSERT_EQ(written.size(), 20u);
    for (const QByteArray& packet : written) ASSERT_TRUE(framesHold(packet, 0, 4410, 2000));
    // A packet mixed after the start must treat the failing slice the same way and log nothing
    // more.
    queued = 1000;
    ASSERT_TRUE(finishes(player->updateProgress()));
    ASSERT_EQ(written.size(), 21u);
    EXPECT_TRUE(framesHold(written.back(), 0, 4410, 2000));
    EXPECT_EQ(broken->reads.size(), 21u) << "still asked for every packet";
    EXPECT_EQ(logged, 1);
}

TEST_F(PlayerTest, PositionFollowsThePlayedSamplesAndTheEndCallsBack) {
    addTone(0, 1500, 100);
    // Playback begins inside the tone, so positions below are this offset plus the time played.
    project->setPreviewPts(200);
    auto player = startedPlayer();
    EXPECT_EQ(player->startPosition(), 200);

    played = 44100; // one second
    ASSERT_TRUE(finishes(player->updateProgress()));
    // 200 plus 1000 ms played.
    EXPECT_EQ(project->previewPts(), 1200);
    EXPECT_EQ(ends, 0);

    played = 44100 + 20286; // 1460 ms past the start: beyond the end, held at the duration
    ASSERT_TRUE(finishes(player->updateProgress()));
    // 200 plus 1460 would be 1660, which is cut to the project's 1500.
    EXPECT_EQ(project->previewPts(), 1500);
    EXPECT_EQ(ends, 1);
    ASSERT_TRUE(finishes(player->updateProgress()));
    EXPECT_EQ(ends, 2); // on every poll from then on
}

TEST_F(PlayerTest, WithoutFollowThePositionStaysButTheEndStillComes) {
    addTone(0, 1000, 100);
    auto player = startedPlayer();
    player->follow = false;
    played = 44100 * 2;
    ASSERT_TRUE(finishes(player->updateProgress()));
    // Two seconds were played in a project of one second, so the end is judged from the played
    // samples and not from the project's unmoved position.
    EXPECT_EQ(project->previewPts(), 0);
    EXPECT_EQ(ends, 1);
}

TEST_F(PlayerTest, AnEndOffTheFrameGridStillEnds) {
    addTone(1, 1200, 100); // ends at 1201, which snaps down to 1200
    auto player = startedPlayer();
    played = 44100 * 2;
    ASSERT_TRUE(finishes(player->updateProgress()));
    // The position stops one millisecond short of the duration of 1201, so an end test that waited
    // for the two to be equal would not fire.
    EXPECT_EQ(project->previewPts(), 1200);
    EXPECT_EQ(ends, 1);
}

TEST_F(PlayerTest, StartingAtTheEndEndsAtTheFirstPoll) {
    addTone(0, 1000, 100);
    project->setPreviewPts(1000);
    auto player = startedPlayer();
    // No frames have been played yet; a position already at the duration is enough.
    ASSERT_TRUE(finishes(player->updateProgress()));
    EXPECT_EQ(ends, 1);
}

TEST_F(PlayerTest, AnInvalidOrRefusingHostPlayerIsNotKept) {
    addTone(0, 1000, 100);
    // A handle of 0 means that no player was created, so the start is given up before any packet
    // is mixed.
    ON_CALL(*fake, createAudioPlayer()).WillByDefault(Return(0));
    auto invalid = std::make_shared<EditProjectPlayer>(project, [] {});
    EXPECT_FALSE(resultOf(invalid->start()));
    EXPECT_TRUE(invalid->noSoundOutput());
    EXPECT_EQ(written.size(), 0u);

    // A valid handle again, so that the refused start is the one thing that fails.
    ON_CALL(*fake, createAudioPlayer()).WillByDefault(Return(7));
    ON_CALL(*fake, audioPlayerStart(_)).WillByDefault([](int64_t) { return ready(false); });
    auto refused = std::make_shared<EditProjectPlayer>(project, [] {});
    EXPECT_FALSE(resultOf(refused->start()));
    EXPECT_TRUE(refused->noSoundOutput());
    EXPECT_EQ(refused->audioPlayer(), nullptr);

    // Here the call itself fails instead of answering false. The player is dropped in the same
    // way, but this is not reported as missing sound output.
    ON_CALL(*fake, audioPlayerStart(_)).WillByDefault([](int64_t) { return failed<bool>(); });
    auto failing = std::make_shared<EditProjectPlayer>(project, [] {});
    EXPECT_FALSE(resultOf(failing->start())); // logged, answered false
    EXPECT_FALSE(failing->noSoundOutput()) << "an error, not a missing device";
    EXPECT_EQ(failing->audioPlayer(), nullptr);
}

TEST_F(PlayerTest, AProjectWithoutSoundPlaysSilence) {
    // An image gives the project its length but no sound, so packets have to be filled with zeros.
    project->imageTracks.front()->addEditSlice(std::make_shared<EditSlice>(0, 500));
    project->updateDuration();
    auto player = startedPlayer();
    EXPECT_TRUE(framesHold(written[0], 0, 4410, 0));
    played = 44100;
    ASSERT_TRUE(finishes(player->updateProgress()));
    // One second was played, and the position is held at the project's length of 500.
    EXPECT_EQ(project->previewPts(), 500);
    EXPECT_EQ(ends, 1);
}

} // namespace
} // namespace tressel::test
