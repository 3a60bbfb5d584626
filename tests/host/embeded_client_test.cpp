// The host-channel client against a fake host: what each wrapper sends, and what it makes of
// null answers and failed calls.
#include <QSignalSpy>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_dorv_host.h"
#include "support/run_task.h"
#include "tressel/embeded_plugin/audio_decoder.h"
#include "tressel/embeded_plugin/audio_device_enumerator.h"
#include "tressel/embeded_plugin/audio_encoder.h"
#include "tressel/embeded_plugin/audio_player.h"
#include "tressel/embeded_plugin/audio_recorder.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/embeded_plugin/lottie_decoder.h"
#include "tressel/embeded_plugin/media_writer.h"
#include "tressel/embeded_plugin/video_decoder.h"

using namespace tressel;
using namespace tressel::test;
using ::testing::_;
using ::testing::Field;
using ::testing::Return;

namespace {

// The cast is unchecked: it holds only while the platform instance really is an
// EmbededMethodChannel. Tests go through it to hand in notices as if the host had sent them, and
// to look at the listeners registered for recordings.
EmbededMethodChannel& channel() { return static_cast<EmbededMethodChannel&>(EmbededPlatform::instance()); }

// Keeps each report in order of arrival, so a test can count the reports and look into one by
// index. It is registered by address, so it has to be removed from the enumerator before it goes
// out of scope.
struct RecordingListener : AudioDeviceListListener {
    QList<QList<AudioDeviceInfo>> reports;
    void onDeviceListChanged(const QList<AudioDeviceInfo>& devices) override { reports.append(devices); }
};

} // namespace

// The last argument is the turn in degrees. With 1920 x 1080 stored, 90 and 270 must answer 1080
// as the width, while 180 turns the picture over and leaves the sides as they are.
TEST(MediaInfo, QuarterTurnsSwapTheDisplayedSides) {
    EXPECT_EQ(MediaInfo(1, 0, 1920, 1080, 2, 90).width(), 1080);
    EXPECT_EQ(MediaInfo(1, 0, 1920, 1080, 2, 90).height(), 1920);
    EXPECT_EQ(MediaInfo(1, 0, 1920, 1080, 2, 270).width(), 1080);
    EXPECT_EQ(MediaInfo(1, 0, 1920, 1080, 2, 180).width(), 1920);
    EXPECT_EQ(MediaInfo(1, 0, 1920, 1080, 2, 180).height(), 1080);
}

// Three outcomes stay apart for the caller: an answer becomes a MediaInfo, a null answer becomes
// an empty optional without an exception, and a failed future is thrown on as HostError.
TEST(EmbededClient, ProbeMapsTheAnswerAndPassesNullAndErrors) {
    ScopedFakeHost fake;
    EXPECT_CALL(*fake, parseMediaInfo(QString("/a.mp4")))
        .WillOnce(Return(ready(std::optional<dorv::MediaInfoAnswer>(dorv::MediaInfoAnswer{7, 2000000, 640, 480, 2, 90}))));
    auto info = runTask(EmbededPlugin::parseMediaInfo("/a.mp4"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->handle, 7);
    EXPECT_EQ(info->duration, 2000000);
    // The stored side stays 640 as the host sent it, while width() applies the 90 degree turn and
    // gives the other side, 480. Code that needs the coded size must read the underscored field.
    EXPECT_EQ(info->_width, 640);
    EXPECT_EQ(info->width(), 480);

    EXPECT_CALL(*fake, parseMediaInfo(QString("/none"))).WillOnce(Return(ready(std::optional<dorv::MediaInfoAnswer>())));
    EXPECT_FALSE(runTask(EmbededPlugin::parseMediaInfo("/none")).has_value());
    EXPECT_CALL(*fake, parseMediaInfo(QString("/bad"))).WillOnce(Return(failed<std::optional<dorv::MediaInfoAnswer>>()));
    EXPECT_THROW(runTask(EmbededPlugin::parseMediaInfo("/bad")), dorv::HostError);
}

// An 8 x 2 picture with a stride of 32 needs 32 x 2 = 64 bytes. Building an image on fewer would
// read past the buffer, so the client has to compare the length with stride times height first and
// throw.
TEST(EmbededClient, ThumbnailShorterThanItsRowsIsRefused) {
    ScopedFakeHost fake;
    dorv::ThumbnailAnswer good{QByteArray(8 * 2 * 4, char(0x7f)), 32, 8, 2};
    dorv::ThumbnailAnswer shortRows = good;
    // One byte less, 63 of 64, is the smallest shortage there can be. Changing the copy leaves the
    // bytes of the good answer alone, since a QByteArray detaches before it is modified.
    shortRows.pixel.chop(1);
    EXPECT_CALL(*fake, readThumbnail(QString("/good"))).WillOnce(Return(ready(std::optional(good))));
    EXPECT_CALL(*fake, readThumbnail(QString("/short"))).WillOnce(Return(ready(std::optional(shortRows))));
    auto image = runTask(EmbededPlugin::readThumbnail("/good"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(8, 2));
    EXPECT_THROW(runTask(EmbededPlugin::readThumbnail("/short")), dorv::HostError);
}

// Handle 0 stands for a decoder that was never made. Reads on it must come back empty or zero from
// the client itself; the Times(0) expectations turn a read that still reaches the host into a test
// failure.
TEST(EmbededClient, DecodersWithoutHandleAnswerWithoutCalling) {
    ScopedFakeHost fake;
    EXPECT_CALL(*fake, createVideoDecoder(5)).WillOnce(Return(failed<int64_t>()));
    EXPECT_CALL(*fake, readVideoFrame(_)).Times(0);
    EXPECT_CALL(*fake, readAudioSamples(_)).Times(0);
    EXPECT_CALL(*fake, readLottieSize(_)).Times(0);
    auto video = runTask(VideoDecoder::create(MediaInfo(5, 0, 10, 10, 2, 0)));
    EXPECT_FALSE(video->valid()) << "a failed creation is an invalid decoder, not an error";
    EXPECT_FALSE(runTask(video->readPixel(0, 2)).has_value());
    AudioDecoder audio(EmbededPlatform::instance().connection(), 0);
    EXPECT_FALSE(runTask(audio.readSamples(0, 100)).has_value());
    LottieDecoder lottie(EmbededPlatform::instance().connection(), 0);
    EXPECT_EQ(runTask(lottie.size()), QSizeF(0, 0));
    EXPECT_EQ(runTask(lottie.duration()), 0);

    // Sound differs from video here: a failed creation is thrown to the caller instead of giving
    // an invalid decoder, so callers of the two create functions need different handling.
    EXPECT_CALL(*fake, createAudioDecoder(5)).WillOnce(Return(failed<int64_t>()));
    EXPECT_THROW(runTask(AudioDecoder::create(MediaInfo(5, 0, 0, 0, 0, 0))), dorv::HostError);
}

// Follows the handle through its life: a successful destroy() sets it to 0, which silences a
// second destroy() and the finaliser, while a handle still held when the object goes is released
// by the finaliser.
TEST(EmbededClient, FailedReadsGiveNothingAndDestroyIsSentOnce) {
    ScopedFakeHost fake;
    EXPECT_CALL(*fake, createAudioDecoder(3)).WillOnce(Return(ready<int64_t>(41)));
    EXPECT_CALL(*fake, readAudioSamples(Field(&dorv::AudioSamplesRequest::pts, 500)))
        .WillOnce(Return(failed<std::optional<QByteArray>>()));
    // Exactly one call is allowed although destroy() runs twice and the object is then dropped, so
    // releasing the same host handle again would fail here.
    EXPECT_CALL(*fake, destroyDecoder(41)).Times(1).WillOnce(Return(ready()));
    auto decoder = runTask(AudioDecoder::create(MediaInfo(3, 0, 0, 0, 0, 0)));
    EXPECT_FALSE(runTask(decoder->readSamples(500, 100)).has_value());
    runTask(decoder->destroy());
    runTask(decoder->destroy());
    EXPECT_EQ(decoder->_handle, 0);
    decoder.reset(); // the finaliser stays quiet after destroy()

    // A decoder dropped without destroy() is released by its finaliser.
    EXPECT_CALL(*fake, destroyDecoder(42)).WillOnce(Return(ready()));
    { VideoDecoder dropped(EmbededPlatform::instance().connection(), 42); }

    // A failed destroy keeps the handle.
    EXPECT_CALL(*fake, destroyDecoder(43)).WillOnce(Return(failed<void>()));
    // The handle may be cleared only after the host has confirmed the release. Clearing it before
    // the call would leave the object at 0 after the failure, with nothing left to name the host's
    // decoder by.
    VideoDecoder failing(EmbededPlatform::instance().connection(), 43);
    EXPECT_THROW(runTask(failing.destroy()), dorv::HostError);
    EXPECT_EQ(failing._handle, 43);
}

// A frame has four texture slots, filled by plane number. The answer carries one plane of 2 x 2
// pixels at 4 bytes each, a stride of 8 and 16 bytes in all, so slots 1 to 3 have to stay empty.
TEST(EmbededClient, FrameWithOnlyTheFirstPlaneFillsSlotZero) {
    ScopedFakeHost fake;
    dorv::FrameAnswer answer;
    answer.width = 2;
    answer.height = 2;
    answer.pixelFormat = 1;
    answer.planes[0] = dorv::FramePlane{QByteArray(16, char(0xff)), 2, 2, 8};
    EXPECT_CALL(*fake, readVideoFrame(Field(&dorv::VideoFrameRequest::format, 1)))
        .WillOnce(Return(ready(std::optional(answer))));
    VideoDecoder decoder(EmbededPlatform::instance().connection(), 9);
    auto frame = runTask(decoder.readPixel(100, 1));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->pixelFormat, 1);
    EXPECT_TRUE(frame->textures[0].has_value());
    EXPECT_FALSE(frame->textures[1] || frame->textures[2] || frame->textures[3]);
    // Textures are given back explicitly, not left to the frame's end of scope. Making them needs
    // the graphics device, which the global test environment creates before the first test runs.
    frame->destroy();
}

// Both calls return their answer directly and not as a future, so the fake fails them by throwing
// inside the call. The client turns a failed size into 0 x 0 but lets a failed duration through to
// the caller.
TEST(EmbededClient, LottieSizeFailureIsZeroAndDurationFailureIsAnError) {
    ScopedFakeHost fake;
    EXPECT_CALL(*fake, readLottieSize(4)).WillOnce([](int64_t) -> std::optional<dorv::LottieSizeAnswer> {
        throw dorv::HostError("gone");
    });
    EXPECT_CALL(*fake, readLottieDuration(4)).WillOnce([](int64_t) -> std::optional<int64_t> {
        throw dorv::HostError("gone");
    });
    LottieDecoder lottie(EmbededPlatform::instance().connection(), 4);
    EXPECT_EQ(runTask(lottie.size()), QSizeF(0, 0));
    EXPECT_THROW(runTask(lottie.duration()), dorv::HostError);
}

// Walks through a sound-only export in its order: encoder, its extra data, the writer made with
// that data, the link between the two, the samples, then the release of both. The handles 11 and
// 12 show which object each call is about.
TEST(EmbededClient, ExportCallsCarryTheFixedAudioFormatAndEmptyHeaders) {
    ScopedFakeHost fake;
    // The caller names only the encoder type; the rate, channel count and bitrate come from the
    // client. These values must agree with the sample blocks sent below, which hold 16-bit stereo
    // at 44100 Hz.
    EXPECT_CALL(*fake, createAudioEncoder(::testing::AllOf(Field(&dorv::AudioEncoderParams::type, 2),
                                                            Field(&dorv::AudioEncoderParams::sampleRate, 44100),
                                                            Field(&dorv::AudioEncoderParams::channelNum, 2),
                                                            Field(&dorv::AudioEncoderParams::bitrate, 128000))))
        .WillOnce(Return(ready<int64_t>(11)));
    EXPECT_CALL(*fake, audioEncoderGetExtraData(11)).WillOnce(Return(std::nullopt));
    EXPECT_CALL(*fake, createMediaWriter(::testing::AllOf(
                           Field(&dorv::MediaWriterParams::enableVideo, false),
                           Field(&dorv::MediaWriterParams::audioExtradata, QByteArray("")),
                           Field(&dorv::MediaWriterParams::sps, QByteArray("")))))
        .WillOnce([](const dorv::MediaWriterParams& p) {
            // The matcher cannot check this, because QByteArray's == treats a null array and an
            // empty one as equal. Only isNull() tells them apart.
            EXPECT_FALSE(p.audioExtradata.isNull()) << "empty bytes, never null";
            return ready<int64_t>(12);
        });
    EXPECT_CALL(*fake, audioEncoderSetWriter(::testing::AllOf(Field(&dorv::SetWriterRequest::handle, 11),
                                                               Field(&dorv::SetWriterRequest::writer, 12))))
        .WillOnce(Return(ready()));
    EXPECT_CALL(*fake, audioEncoderSendS16Samples(Field(&dorv::S16SamplesRequest::pts, 0))).WillOnce(Return(ready<int64_t>(0)));
    // Time is counted in sample frames here, not milliseconds: the first block has 3528 bytes at 4
    // bytes per stereo frame, which is 882 frames or 20 ms, so the second block starts at 882.
    EXPECT_CALL(*fake, audioEncoderSendS16Samples(Field(&dorv::S16SamplesRequest::pts, 882)))
        .WillOnce(Return(failed<int64_t>("encoder broke")));
    EXPECT_CALL(*fake, destroyAudioEncoder(11)).Times(1).WillOnce(Return(ready()));
    EXPECT_CALL(*fake, destroyMediaWriter(12)).Times(1).WillOnce(Return(ready()));

    auto audio = runTask(AudioEncoder::create(AudioEncoderType::mp3));
    const QByteArray extradata = runTask(audio->extradata()).value_or(QByteArray(""));
    auto writer = runTask(MediaWriter::create("/out.mp3", extradata, false, 1280, 720, 30, 0, 1, QByteArray(), QByteArray()));
    runTask(audio->setWriter(writer));
    EXPECT_EQ(runTask(audio->sendS16Samples(QByteArray(3528, '\0'), 0)), 0);
    EXPECT_THROW(runTask(audio->sendS16Samples(QByteArray(3528, '\0'), 882)), dorv::HostError);
    // A failed send must not stand in the way of the release, and the second destroy() has to stay
    // silent, since the host expects only one call for handle 11.
    runTask(audio->destroy());
    runTask(audio->destroy());
    runTask(writer->destroy());
}

// Shows the two ways of saying there is no progress: a player without a handle gives 0 without
// asking, and a recorder whose host answers null gives -1, which stays distinct from a recording
// at position 0.
TEST(EmbededClient, PlayerAndRecorderAnswers) {
    ScopedFakeHost fake;
    EXPECT_CALL(*fake, audioPlayerGetProgress(_)).Times(0);
    AudioPlayer none(EmbededPlatform::instance().connection(), 0);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(runTask(none.progress()), 0);
    EXPECT_EQ(runTask(none.bufferSamples()), 0);

    EXPECT_CALL(*fake, audioRecorderGetProgress(6)).WillOnce(Return(std::nullopt)).WillOnce(Return(1500));
    AudioRecorder recorder(EmbededPlatform::instance().connection(), 6, [] {});
    EXPECT_EQ(runTask(recorder.progress()), -1);
    EXPECT_EQ(runTask(recorder.progress()), 1500);
    // Met by the recorder's finaliser at the end of the test. Locals go in reverse order, so the
    // recorder and the player are gone before the fake host, which was declared first, checks its
    // expectations.
    EXPECT_CALL(*fake, destroyAudioRecorder(6));
    EXPECT_CALL(*fake, destroyAudioPlayer(_)).Times(0); // a player with handle 0 has nothing to release
}

// The host reports an end of recording by handle. The callback calls stop() from inside the
// notice, so the listener list must stand being changed while the notice is still being handled.
TEST(EmbededClient, RecordStoppedNoticeRunsTheRecordersCallbackOnce) {
    ScopedFakeHost fake;
    EXPECT_CALL(*fake, audioRecorderStart(Field(&dorv::RecorderStartRequest::handle, 8))).WillOnce(Return(ready(true)));
    // One call comes from the callback during the notice, the other from the explicit stop() at
    // the end. Stopping a recorder that is no longer listening therefore still reaches the host.
    EXPECT_CALL(*fake, audioRecorderStop(8)).Times(2).WillRepeatedly(Return(ready()));
    int stopped = 0;
    std::shared_ptr<AudioRecorder> recorder;
    // The callback captures the shared pointer by reference. A copy would be still empty at this
    // point, and one set later would make the recorder own itself and never be released.
    recorder = std::make_shared<AudioRecorder>(EmbededPlatform::instance().connection(), 8, [&] {
        ++stopped;
        runTask(recorder->stop()); // what the recording controller does
    });
    ASSERT_TRUE(runTask(recorder->start("default", "/tmp/x.wav")));
    EXPECT_TRUE(channel().recordListeners().contains(recorder.get()));
    // An unknown handle must run nobody's callback. Of the two notices for handle 8 that follow,
    // only the first finds a listener, so the count stays at 1.
    channel().onRecordStopped(99);
    EXPECT_EQ(stopped, 0);
    channel().onRecordStopped(8);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(channel().recordListeners().contains(recorder.get()));
    channel().onRecordStopped(8);
    EXPECT_EQ(stopped, 1);
    runTask(recorder->stop());
    EXPECT_FALSE(channel().recordListeners().contains(recorder.get()));
}

// The enumerator is a single shared instance whose device list outlives this test, so the listener
// has to be taken off again before its storage ends.
TEST(EmbededClient, DeviceReportsKeepTheInputsInOrder) {
    auto& enumerator = AudioDeviceEnumerator::instance();
    RecordingListener listener;
    enumerator.addListener(&listener);
    // The third field marks an input. Of the three devices the speakers are dropped, and the
    // microphone and the line input keep their order in both the report and the stored list.
    channel().onDeviceListChanged({{"in-1", "Mic", true, 2}, {"out-1", "Speakers", false, 2}, {"in-2", "Line", true, 1}});
    ASSERT_EQ(listener.reports.size(), 1);
    const QList<AudioDeviceInfo> inputs{{"in-1", "Mic", true}, {"in-2", "Line", true}};
    EXPECT_EQ(listener.reports[0], inputs);
    EXPECT_EQ(enumerator.devices, inputs);
    // An empty list is still a report. Skipping it would leave unplugged devices on show.
    channel().onDeviceListChanged({});
    EXPECT_TRUE(listener.reports[1].isEmpty());
    EXPECT_TRUE(enumerator.devices.isEmpty());
    enumerator.removeListener(&listener);
    // The stored list follows the host even when nobody listens: it now holds one device, while
    // the removed listener stays at two reports.
    channel().onDeviceListChanged({{"in-3", "USB", true, 2}});
    EXPECT_EQ(listener.reports.size(), 2);
    EXPECT_EQ(enumerator.devices.size(), 1);
}

TEST(EmbededClient, PathsAndLogLines) {
    ScopedFakeHost fake;
#ifdef Q_OS_WIN
    EXPECT_EQ(EmbededMethodChannel::explorerPath("C:/a/b.mp4"), "C:\\a\\b.mp4");
#else
    EXPECT_EQ(EmbededMethodChannel::explorerPath("/home/u/a.mp4"), "/home/u/a.mp4");
#endif
    // Holds on each platform: a path that already has backslashes passes through unchanged, so
    // converting twice does no harm.
    EXPECT_EQ(EmbededMethodChannel::explorerPath("C:\\a\\b.mp4"), "C:\\a\\b.mp4");
    EXPECT_CALL(*fake, showFileInExplorer(QString("/home/u/a.mp4")));
    runTask(EmbededPlatform::instance().showFileInExplorer("/home/u/a.mp4"));

    EXPECT_CALL(*fake, writeLog(::testing::AllOf(Field(&dorv::LogRequest::level, 2),
                                                 Field(&dorv::LogRequest::content, QString("save works error: x")))));
    Logger::loge("save works error: x");
    // The host throws here, and the logger has to swallow it. Logging is called from error paths,
    // where a second exception would hide the first one.
    EXPECT_CALL(*fake, writeLog(Field(&dorv::LogRequest::level, 1))).WillOnce([](const dorv::LogRequest&) {
        throw dorv::HostError("no log handler");
    });
    EXPECT_NO_THROW(Logger::logf("fatal"));
    EXPECT_EQ(toString(LogLevel::info), "LogLevel.info");
    EXPECT_EQ(toString(AudioEncoderType::aac), "AudioEncoderType.aac");

    EXPECT_CALL(*fake, getChannelId()).WillOnce(Return(std::nullopt));
    EXPECT_FALSE(runTask(EmbededPlatform::instance().getChannelId()).has_value());
}
