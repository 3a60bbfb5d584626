// Sound of video, music and recording slices: the windows at the slice's edges (what is read,
// how long the answer is, and that nothing after the out-point is heard), the decoder's life,
// volumes, recordings and copies.
#include <cstring>

#include "media_support.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"

namespace tressel::test {
namespace {

// Plays slices against the real host behind CountingHost, so a test sees both the answered bytes
// and the requests behind them. checkWindows() sends one table of windows through a music and a
// video slice placed alike, which holds both to the same edge rules. The other tests take a slice
// through closing, copying or loading. Decoders open and close asynchronously, so tests wait
// before they expect a released one to be gone.
bool silent(const QByteArray& bytes, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

class SoundTest : public MediaTest {
protected:
    // The order here is start, duration, offset, while the constructor takes duration first and
    // start last. Without setMediaInfo() a read would give no sound.
    std::shared_ptr<EditMusicSlice> music(std::int64_t start, std::int64_t duration, std::int64_t offset) {
        auto slice = std::make_shared<EditMusicSlice>(duration, mediaFiles().wav, start);
        slice->setMediaInfo(probe(mediaFiles().wav));
        slice->setOffset(offset);
        return slice;
    }
};

// One window of a slice at 500..800 that plays source 100..400.
struct WindowCase {
    const char* what;
    std::int64_t t, length;
    bool answered;
    std::int64_t readPts, readLength; // the host request
    qsizetype bytes;                  // the answer's length
    qsizetype heardBytes;             // bytes before the silence after the out-point
};

// Source time is t - 500 + 100, so 600 reads from 200. Sizes follow 44100 Hz 16-bit stereo: 20 ms
// are 882 sample pairs of 4 bytes, 3528 bytes. At the start the read is cut to whole 10 ms steps:
// 493 overlaps the slice by 13 ms and 497 by 17 ms, yet both read 10 ms from 100. At the end it is
// not cut: 790 reads the full 20 ms and the last 1764 bytes are zeroed.
const WindowCase kWindows[] = {
    {"inside", 600, 20, true, 200, 20, 3528, 3528},
    {"7 ms before the start", 493, 20, true, 100, 10, 1764, 1764},
    {"3 ms before the start", 497, 20, true, 100, 10, 1764, 1764},
    {"playback block across the start", 450, 100, true, 100, 50, 8820, 8820},
    {"10 ms before the end", 790, 20, true, 390, 20, 3528, 1764},
    {"playback block across the end", 750, 100, true, 350, 100, 17640, 8820},
    {"ending at the out-point", 780, 20, true, 380, 20, 3528, 3528},
};

// The request list is emptied before each window, so a second request for the same window would
// show. Before heardBytes one nonzero byte is enough; after it all bytes must be zero.
template <typename Slice>
void checkWindows(const std::shared_ptr<Slice>& slice, CountingHost& host) {
    for (const WindowCase& c : kWindows) {
        host.sampleRequests.clear();
        std::optional<QByteArray> answer = run(slice->readAudioSamples(c.t, c.length));
        ASSERT_EQ(answer.has_value(), c.answered) << c.what;
        ASSERT_EQ(host.sampleRequests.size(), 1u) << c.what;
        EXPECT_EQ(host.sampleRequests[0].pts, c.readPts) << c.what;
        EXPECT_EQ(host.sampleRequests[0].duration, c.readLength) << c.what;
        EXPECT_EQ(answer->size(), c.bytes) << c.what;
        EXPECT_FALSE(silent(*answer, 0, c.heardBytes)) << c.what << ": the slice's own sound";
        EXPECT_TRUE(silent(*answer, c.heardBytes, answer->size())) << c.what << ": nothing after the out-point";
    }
    EXPECT_EQ(host.openAudio.size(), 1u) << "one decoder for all windows";
    // The slice's range is half-open: 475 plus 25 ends at 500, where the slice begins, and 800 is
    // the out-point itself, so both miss. The first miss drops the decoder and the later ones must
    // not open another.
    for (std::int64_t t : {475, 800, 2000}) {
        host.sampleRequests.clear();
        EXPECT_FALSE(run(slice->readAudioSamples(t, 25))) << "window at " << t;
        EXPECT_TRUE(host.sampleRequests.empty());
        EXPECT_FALSE(slice->audioDecoder()) << "a window that misses the slice releases its decoder";
    }
    settle();
    EXPECT_TRUE(host.openAudio.empty());
    EXPECT_EQ(host.audioCreated, 1);
}

TEST_F(SoundTest, MusicWindowsAtTheSliceEdges) { checkWindows(music(500, 300, 100), *host); }

TEST_F(SoundTest, VideoWindowsAtTheSliceEdges) {
    auto slice = std::make_shared<EditVideoSlice>(300, probe(mediaFiles().video), mediaFiles().video, 500);
    slice->setOffset(100);
    checkWindows(slice, *host);
    EXPECT_EQ(host->videoCreated, 0) << "sound never opens the picture decoder";
}

// A video without sound and a GIF imported as video answer no sound for every window, without a
// failure and without asking for samples; the host's answer of no decoder is kept, so the
// windows of one stay inside the slice ask for a decoder once.
TEST_F(SoundTest, AMediumWithoutSoundAnswersNoneAndAsksForADecoderOnce) {
    for (const QString& path : {mediaFiles().silentVideo, mediaFiles().gif}) {
        SCOPED_TRACE(path.toStdString());
        // The host serves both rounds, so without this reset the second medium would count two
        // creations.
        host->audioCreated = 0;
        host->sampleRequests.clear();
        auto slice = std::make_shared<EditVideoSlice>(200, probe(path), path, 0);
        for (std::int64_t t : {0, 20, 100, 180}) {
            std::optional<QByteArray> answer;
            ASSERT_NO_THROW(answer = run(slice->readAudioSamples(t, 20))) << "window at " << t;
            EXPECT_FALSE(answer) << "window at " << t;
        }
        // CountingHost counts an answer of 0 as a creation but keeps no handle for it, hence one
        // created and none open. A slice that forgot the 0 would ask four times.
        EXPECT_EQ(host->audioCreated, 1);
        EXPECT_TRUE(host->sampleRequests.empty());
        EXPECT_TRUE(host->openAudio.empty());
    }
}

// With no media information there is no handle to open a decoder from, so the host is not even
// asked.
TEST_F(SoundTest, ASliceWithoutMediaInformationGivesNoSound) {
    auto slice = std::make_shared<EditMusicSlice>(300, "/nowhere/gone.mp3", 0);
    EXPECT_TRUE(slice->isExists());
    EXPECT_FALSE(run(slice->readAudioSamples(100, 20)));
    EXPECT_EQ(host->audioCreated, 0);
    auto copy = std::dynamic_pointer_cast<EditMusicSlice>(slice->copy());
    EXPECT_FALSE(copy->mediaInfo());
    EXPECT_FALSE(run(copy->readAudioSamples(100, 20)));
}

TEST_F(SoundTest, CloseReleasesTheDecoderAndAnAsyncCloseWhileOpeningLeavesNoneOpen) {
    auto slice = music(0, 800, 0);
    ASSERT_TRUE(run(slice->readAudioSamples(0, 100)));
    run(slice->closeDecoder());
    settle();
    EXPECT_TRUE(host->openAudio.empty());
    // The read is already running before it is waited for, so the close lands while the second
    // decoder is still opening.
    auto pending = slice->readAudioSamples(100, 100);
    slice->closeDecoderAsync();
    EXPECT_FALSE(run(std::move(pending))) << "a read whose decoder was closed meanwhile answers nothing";
    // openAudio is also empty before the host answers. Waiting for the second creation first keeps
    // the next check from passing too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->audioCreated == 2; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->openAudio.empty(); }, 10000));
}

// Full volume 128 maps to 100. Volume 1 gives 0.78 and rounds to 1; cutting off the fraction would
// silence it.
TEST(MixerVolume, RoundsTheSliceVolumeToAHundred) {
    EXPECT_EQ(mixerVolume(128), 100);
    EXPECT_EQ(mixerVolume(64), 50);
    EXPECT_EQ(mixerVolume(1), 1);
    EXPECT_EQ(mixerVolume(0), 0);
}

TEST_F(SoundTest, VolumeClampsAndCopiesCarryTheSoundOver) {
    auto slice = music(500, 300, 100);
    slice->setVolume(300);
    EXPECT_EQ(slice->volume(), 128);
    slice->setVolume(90);
    slice->setMute(true);
    slice->setName("song");
    slice->setSelected(true);
    slice->setMixerChannel(7);
    // Opens a decoder in the original, so the copy's empty audioDecoder() below shows that
    // decoders are not shared.
    ASSERT_TRUE(run(slice->readAudioSamples(600, 20)));
    auto copy = std::dynamic_pointer_cast<EditMusicSlice>(slice->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->type(), EditSliceType::music);
    EXPECT_EQ(copy->start(), 500);
    EXPECT_EQ(copy->duration(), 300);
    EXPECT_EQ(copy->offset(), 100);
    EXPECT_EQ(copy->volume(), 90);
    EXPECT_TRUE(copy->mute());
    EXPECT_EQ(copy->name(), "song");
    EXPECT_FALSE(copy->selected());
    EXPECT_EQ(copy->mixerChannel(), 0);
    EXPECT_FALSE(copy->audioDecoder());
    EXPECT_EQ(copy->mediaInfo()->handle, slice->mediaInfo()->handle);
    EXPECT_FALSE(copy->gsItem());
}

TEST_F(SoundTest, ARecordingExistsWhileRecordingAndGetsItsSoundFromLoadFile) {
    auto slice = std::make_shared<EditRecordSlice>(1, mediaFiles().wav, 2000);
    EXPECT_EQ(slice->type(), EditSliceType::audio);
    EXPECT_FALSE(slice->isExists());
    slice->setRecording(true);
    EXPECT_TRUE(slice->isExists());
    // Stretches the slice from 1 to 800, so 2100 lies inside 2000..2800 and the missing sound is
    // due to the unloaded file, not to a miss.
    slice->setDuration(800);
    EXPECT_FALSE(run(slice->readAudioSamples(2100, 20))) << "no sound before the file is loaded";
    run(slice->loadFile());
    EXPECT_FALSE(slice->isRecording());
    EXPECT_TRUE(slice->isExists());
    ASSERT_TRUE(slice->mediaInfo());
    auto answer = run(slice->readAudioSamples(2100, 20));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), 3528);
    auto copy = std::dynamic_pointer_cast<EditRecordSlice>(slice->copy());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isRecording());
    EXPECT_EQ(copy->mediaInfo()->handle, slice->mediaInfo()->handle);
}

TEST_F(SoundTest, AFailedLoadKeepsTheRecordingFlag) {
    auto slice = std::make_shared<EditRecordSlice>(1, mediaFiles().folder + "/bad-recording.wav", 0);
    slice->setRecording(true);
    // CountingHost refuses paths containing this text, and the error must reach the caller of
    // loadFile() without ending the recording state.
    host->failProbeOf = "bad-recording";
    EXPECT_ANY_THROW(run(slice->loadFile()));
    EXPECT_TRUE(slice->isRecording());
    EXPECT_FALSE(slice->mediaInfo());
}

TEST_F(SoundTest, MusicFromAMaterialAndAMediumShorterThanOneFrame) {
    EditMediaData song(EditMaterialType::music, mediaFiles().wav, probe(mediaFiles().wav));
    auto slice = EditMusicSlice::fromMaterial(song, 300);
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->duration(), mediaGridLength(song.mediaInfo->duration));
    EXPECT_EQ(slice->start(), 300);
    EXPECT_EQ(slice->name(), "tone.wav");
    EditMediaData blip(EditMaterialType::music, mediaFiles().blip, probe(mediaFiles().blip));
    EXPECT_FALSE(EditMusicSlice::fromMaterial(blip)) << "a 20 ms medium gives no slice";
}

} // namespace
} // namespace tressel::test
