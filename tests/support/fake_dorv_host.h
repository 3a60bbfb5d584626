/*
 * Stands in for the host in unit tests: a ScopedFakeHost swaps a gmock object into the client that
 * EmbededPlatform::instance() gives, the test sets expectations through the scope's * and ->, and
 * ready and failed build the finished futures that those expectations answer with. Code reaching
 * the host through that client meets the fake until the scope ends. Scopes may nest as long as
 * they end in the reverse order of their start, since each puts back the connection it found.
 */
#pragma once
// FakeDorvHost: a gmock stand-in for the host services, for unit tests of the client and of
// every area that talks to the host. Connect it to the calling thread's client with
// ScopedFakeHost, which puts the previous connection back afterwards.
//
//   tressel::test::ScopedFakeHost fake;
//   EXPECT_CALL(*fake, parseMediaInfo(_)).WillOnce(Return(ready(std::optional<MediaInfoAnswer>{...})));
#include <QFuture>
#include <gmock/gmock.h>

#include "platform/dorv_host/dorv_host.h"
#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel::test {

class FakeDorvHost : public dorv::DorvHost {
public:
    // With no action set, gmock answers with a default value: 0 for an int64_t, nullopt for an
    // optional, and for a QFuture an empty, cancelled one that holds no result. A test whose code
    // reads a future's result must therefore set an action for that call.
    MOCK_METHOD(void, setNoticeHandler, (dorv::NoticeHandler*), (override));
    MOCK_METHOD(std::optional<int64_t>, getChannelId, (), (override));
    MOCK_METHOD(void, writeLog, (const dorv::LogRequest&), (override));
    MOCK_METHOD(void, showFileInExplorer, (const QString&), (override));
    MOCK_METHOD(QFuture<std::optional<dorv::MediaInfoAnswer>>, parseMediaInfo, (const QString&), (override));
    MOCK_METHOD(QFuture<std::optional<dorv::ThumbnailAnswer>>, readThumbnail, (const QString&), (override));
    MOCK_METHOD(QFuture<int64_t>, createAudioDecoder, (int64_t), (override));
    MOCK_METHOD(QFuture<std::optional<QByteArray>>, readAudioSamples, (const dorv::AudioSamplesRequest&), (override));
    MOCK_METHOD(QFuture<void>, destroyDecoder, (int64_t), (override));
    MOCK_METHOD(QFuture<int64_t>, createVideoDecoder, (int64_t), (override));
    MOCK_METHOD(QFuture<std::optional<dorv::FrameAnswer>>, readVideoFrame, (const dorv::VideoFrameRequest&), (override));
    MOCK_METHOD(QFuture<int64_t>, createLottieDecoder, (const QString&), (override));
    MOCK_METHOD(QFuture<std::optional<dorv::FrameAnswer>>, readLottieFrame, (const dorv::LottieFrameRequest&), (override));
    // Size and duration come back directly and not through a future, so a plain Return of an
    // optional answers them; unset, they give nullopt.
    MOCK_METHOD(std::optional<dorv::LottieSizeAnswer>, readLottieSize, (int64_t), (override));
    MOCK_METHOD(std::optional<int64_t>, readLottieDuration, (int64_t), (override));
    MOCK_METHOD(void, destroyLottieDecoder, (int64_t), (override));
    MOCK_METHOD(QFuture<int64_t>, createAudioEncoder, (const dorv::AudioEncoderParams&), (override));
    MOCK_METHOD(std::optional<QByteArray>, audioEncoderGetExtraData, (int64_t), (override));
    MOCK_METHOD(QFuture<int64_t>, audioEncoderSendS16Samples, (const dorv::S16SamplesRequest&), (override));
    MOCK_METHOD(QFuture<void>, audioEncoderSetWriter, (const dorv::SetWriterRequest&), (override));
    MOCK_METHOD(QFuture<void>, audioEncoderFlush, (int64_t), (override));
    MOCK_METHOD(QFuture<void>, destroyAudioEncoder, (int64_t), (override));
    MOCK_METHOD(QFuture<int64_t>, createVideoEncoder, (const dorv::VideoEncoderParams&), (override));
    MOCK_METHOD(std::optional<QByteArray>, videoEncoderGetSps, (int64_t), (override));
    MOCK_METHOD(std::optional<QByteArray>, videoEncoderGetPps, (int64_t), (override));
    MOCK_METHOD(QFuture<int64_t>, videoEncoderSendNV12Frame, (const dorv::NV12FrameRequest&), (override));
    MOCK_METHOD(QFuture<void>, videoEncoderSetWriter, (const dorv::SetWriterRequest&), (override));
    MOCK_METHOD(QFuture<void>, videoEncoderFlush, (int64_t), (override));
    MOCK_METHOD(QFuture<void>, destroyVideoEncoder, (int64_t), (override));
    MOCK_METHOD(QFuture<int64_t>, createMediaWriter, (const dorv::MediaWriterParams&), (override));
    MOCK_METHOD(QFuture<void>, destroyMediaWriter, (int64_t), (override));
    // Gives its number directly, unlike the decoders and encoders, whose create calls give
    // futures; unset, it is 0.
    MOCK_METHOD(int64_t, createAudioPlayer, (), (override));
    MOCK_METHOD(QFuture<bool>, audioPlayerStart, (int64_t), (override));
    MOCK_METHOD(void, audioPlayerWriteBuffer, (const dorv::PlayerBufferRequest&), (override));
    MOCK_METHOD(int64_t, audioPlayerGetProgress, (int64_t), (override));
    MOCK_METHOD(int64_t, audioPlayerGetBufferSamples, (int64_t), (override));
    MOCK_METHOD(QFuture<void>, audioPlayerStop, (int64_t), (override));
    MOCK_METHOD(void, destroyAudioPlayer, (int64_t), (override));
    MOCK_METHOD(int64_t, createAudioRecorder, (), (override));
    MOCK_METHOD(QFuture<bool>, audioRecorderStart, (const dorv::RecorderStartRequest&), (override));
    MOCK_METHOD(std::optional<int64_t>, audioRecorderGetProgress, (int64_t), (override));
    MOCK_METHOD(QFuture<void>, audioRecorderStop, (int64_t), (override));
    MOCK_METHOD(void, destroyAudioRecorder, (int64_t), (override));
    MOCK_METHOD(void, startAudioDeviceEnumerator, (), (override));
};

// A finished future holding `value`.
template <typename T>
QFuture<T> ready(T value) {
    // T is taken from the argument, so it must match the mocked return type exactly: ready(7)
    // makes a QFuture<int>, which a method returning QFuture<int64_t> cannot give, while
    // ready(int64_t{7}) fits.
    return QtFuture::makeReadyFuture(std::move(value));
}
// Chosen for a call without arguments, where the template has nothing to deduce T from.
inline QFuture<void> ready() { return QtFuture::makeReadyFuture(); }

// A finished future holding a failed host call.
template <typename T>
QFuture<T> failed(const QString& message = QStringLiteral("host call failed")) {
    // The HostError is thrown when the caller takes the result or waits on the future, not when
    // the fake is called. T cannot be deduced and has to be named, as in failed<int64_t>().
    return QtFuture::makeExceptionalFuture<T>(dorv::HostError(message));
}

// Connects a nice fake to this thread's client for the life of the object.
class ScopedFakeHost {
public:
    // NiceMock keeps calls without an expectation silent. The defaults below also serve an
    // EXPECT_CALL that names no action, and a test can replace them with its own ON_CALL or
    // EXPECT_CALL. They cover calls returning QFuture<void>, whose gmock default would be a
    // cancelled future and not a finished one.
    ScopedFakeHost() : _fake(std::make_shared<::testing::NiceMock<FakeDorvHost>>()) {
        using ::testing::_;
        using ::testing::Return;
        // Finalisers run when wrappers go; by default they find a host that answers.
        ON_CALL(*_fake, destroyDecoder(_)).WillByDefault([](int64_t) { return ready(); });
        ON_CALL(*_fake, destroyAudioEncoder(_)).WillByDefault([](int64_t) { return ready(); });
        ON_CALL(*_fake, destroyVideoEncoder(_)).WillByDefault([](int64_t) { return ready(); });
        ON_CALL(*_fake, destroyMediaWriter(_)).WillByDefault([](int64_t) { return ready(); });
        ON_CALL(*_fake, audioPlayerStop(_)).WillByDefault([](int64_t) { return ready(); });
        ON_CALL(*_fake, audioRecorderStop(_)).WillByDefault([](int64_t) { return ready(); });
        // Read before the connect below, which would otherwise leave the fake itself as the
        // connection to put back.
        _previous = EmbededPlatform::instance().connection();
        EmbededPlatform::instance().connect(_fake);
    }
    // Runs while _fake is still held, as members are destroyed after this body, so the client has
    // been switched over before this object lets go of the mock.
    ~ScopedFakeHost() { EmbededPlatform::instance().connect(_previous); }
    // A copy would put the previous connection back a second time, perhaps over a newer one.
    ScopedFakeHost(const ScopedFakeHost&) = delete;
    ScopedFakeHost& operator=(const ScopedFakeHost&) = delete;

    ::testing::NiceMock<FakeDorvHost>* operator->() const { return _fake.get(); }
    ::testing::NiceMock<FakeDorvHost>& operator*() const { return *_fake; }

private:
    // gmock checks the expectations when the mock is destroyed, so a reference kept elsewhere
    // delays that check.
    std::shared_ptr<::testing::NiceMock<FakeDorvHost>> _fake;
    HostConnection _previous;
};

} // namespace tressel::test
