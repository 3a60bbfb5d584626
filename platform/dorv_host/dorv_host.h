#pragma once
// DorvHost: the host services behind the editor's "DorvEmbeded" calls.
//
// One method per host call, named as the call is named. Arguments and answers are typed; maps
// of the wire form are structs, "no answer" is std::nullopt (or handle 0), and a failed call
// throws HostError (directly, or stored in the returned QFuture). Calls that probe, decode,
// encode or touch files return a QFuture and run on the host's worker threads; the rest are
// quick and answer on the calling thread without blocking on devices or files.
//
// Thread rules: every method may be called from any thread. Handles are process-wide; 0 never
// names a live object. Notices ("onDeviceListChanged", "onRecordStopped", the default-device
// notices) are delivered on the user-interface thread, through queued calls, to the handler
// installed with setNoticeHandler.
#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace dorv {

// A failed host call. Derives from QException so that it crosses QFuture unchanged.
class HostError : public QException {
public:
    explicit HostError(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}
    const char* what() const noexcept override { return _utf8.constData(); }
    QString message() const { return _message; }
    void raise() const override { throw *this; }
    HostError* clone() const override { return new HostError(*this); }

private:
    QString _message;
    QByteArray _utf8;
};

// Codes of MediaInfoAnswer::pixelFormat and FrameAnswer::pixelFormat.
enum PixelFormatCode : int {
    kPixelRgba = 1, // one RGBA plane
    kPixelI420 = 2, // three planes Y, U, V (4:2:0, BT.709 limited range)
    kPixelBgra = 3, // one BGRA plane (Lottie frames)
};

// "parseMediaInfo": sizes as stored (before rotation), duration in microseconds.
struct MediaInfoAnswer {
    int64_t handle = 0;
    int64_t duration = 0;
    int width = 0;
    int height = 0;
    int pixelFormat = kPixelRgba;
    int rotate = 0;
};

// "readThumbnail": RGBA pixels, `stride` bytes per row.
struct ThumbnailAnswer {
    QByteArray pixel;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// One picture plane of a decoded frame: `height` rows of `stride` bytes.
struct FramePlane {
    QByteArray data;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// "readVideoFrame" / "readLottieFrame": plane 0 always, planes 1 and 2 only for I420.
struct FrameAnswer {
    int width = 0;
    int height = 0;
    int pixelFormat = kPixelRgba;
    int64_t ptsMs = 0; // the frame's own time in the file
    // A video file whose picture data stops short of its declared length: where it stops, in
    // milliseconds; nothing after it decodes.
    std::optional<int64_t> dataEndsAtMs;
    FramePlane planes[3];
    int planeCount = 1;
};

struct LottieSizeAnswer {
    int width = 0;
    int height = 0;
};

// "readAudioSamples".
struct AudioSamplesRequest {
    int64_t handle = 0;
    int64_t pts = 0;      // milliseconds into the file
    int64_t duration = 0; // milliseconds
};

// "readVideoFrame".
struct VideoFrameRequest {
    int64_t handle = 0;
    int64_t pts = 0; // milliseconds
    int format = 2;  // 1: RGBA, 2: planar when the source allows it
};

// "readLottieFrame".
struct LottieFrameRequest {
    int64_t handle = 0;
    double pos = 0; // 0 to below 1 of the animation
};

// "createAudioEncoder".
struct AudioEncoderParams {
    int type = 1; // 1 aac, 2 mp3
    int sampleRate = 44100;
    int channelNum = 2;
    int bitrate = 128000;
};

// "audioEncoderSendS16Samples".
struct S16SamplesRequest {
    int64_t handle = 0;
    QByteArray data; // interleaved s16
    int64_t pts = 0; // sample frames sent before this block
};

// "createVideoEncoder".
struct VideoEncoderParams {
    int width = 0;
    int height = 0;
    int fps = 30;
    int64_t bitrate = 0;        // bits per second; 0: quality-based
    int keyFrameInterval = 0;   // seconds between key frames
};

// "videoEncoderSendNV12Frame": the planes are read from memory during the call.
struct NV12FrameRequest {
    int64_t handle = 0;
    int64_t dataY = 0;
    int linesizeY = 0;
    int64_t dataUV = 0;
    int linesizeUV = 0;
    int width = 0;
    int height = 0;
    int64_t pts = 0; // microseconds
};

// "audioEncoderSetWriter" / "videoEncoderSetWriter".
struct SetWriterRequest {
    int64_t handle = 0;
    int64_t writer = 0;
};

// "createMediaWriter", keys in wire order.
struct MediaWriterParams {
    QString path;
    int sampleRate = 44100;
    int channelNum = 2;
    int audioBitrate = 128000;
    QByteArray audioExtradata;
    bool enableVideo = true;
    int width = 0;
    int height = 0;
    int fps = 30;
    int64_t videoBitrate = 0;
    int keyFrameInterval = 0;
    QByteArray sps;
    QByteArray pps;
};

// "audioPlayerWriteBuffer".
struct PlayerBufferRequest {
    int64_t handle = 0;
    QByteArray buffer;
};

// "audioRecorderStart".
struct RecorderStartRequest {
    int64_t handle = 0;
    QString device; // "default" or a device id
    QString path;
};

// "writeLog".
struct LogRequest {
    int level = 4; // 1 fatal, 2 error, 4 info
    QString content;
};

// One entry of "onDeviceListChanged".
struct DeviceEntry {
    QString id;
    QString name;
    bool isInput = false;
    int channelCount = 0;
};

// Receives the host's notices on the user-interface thread.
class NoticeHandler {
public:
    virtual ~NoticeHandler() = default;
    virtual void onDeviceListChanged(const QList<DeviceEntry>& devices) = 0;
    virtual void onRecordStopped(int64_t recorder) = 0;
    virtual void onDefaultInputDeviceChanged(const QString& id) = 0;
    virtual void onDefaultOutputDeviceChanged() = 0;
};

class DorvHost {
public:
    virtual ~DorvHost() = default;

    // Installs (or with null removes) the handler of notices. The handler must outlive the host
    // or be removed before it goes.
    virtual void setNoticeHandler(NoticeHandler* handler) = 0;

    virtual std::optional<int64_t> getChannelId() = 0;
    virtual void writeLog(const LogRequest& request) = 0;
    virtual void showFileInExplorer(const QString& path) = 0;

    virtual QFuture<std::optional<MediaInfoAnswer>> parseMediaInfo(const QString& path) = 0;
    virtual QFuture<std::optional<ThumbnailAnswer>> readThumbnail(const QString& path) = 0;

    // 0 (no decoder) for a medium without sound.
    virtual QFuture<int64_t> createAudioDecoder(int64_t media) = 0;
    virtual QFuture<std::optional<QByteArray>> readAudioSamples(const AudioSamplesRequest& request) = 0;
    virtual QFuture<void> destroyDecoder(int64_t decoder) = 0;
    virtual QFuture<int64_t> createVideoDecoder(int64_t media) = 0;
    virtual QFuture<std::optional<FrameAnswer>> readVideoFrame(const VideoFrameRequest& request) = 0;

    // 0 (no decoder) for a missing file or one that is no Lottie animation.
    virtual QFuture<int64_t> createLottieDecoder(const QString& path) = 0;
    virtual QFuture<std::optional<FrameAnswer>> readLottieFrame(const LottieFrameRequest& request) = 0;
    virtual std::optional<LottieSizeAnswer> readLottieSize(int64_t decoder) = 0;
    virtual std::optional<int64_t> readLottieDuration(int64_t decoder) = 0;
    virtual void destroyLottieDecoder(int64_t decoder) = 0;

    virtual QFuture<int64_t> createAudioEncoder(const AudioEncoderParams& params) = 0;
    virtual std::optional<QByteArray> audioEncoderGetExtraData(int64_t encoder) = 0;
    virtual QFuture<int64_t> audioEncoderSendS16Samples(const S16SamplesRequest& request) = 0;
    virtual QFuture<void> audioEncoderSetWriter(const SetWriterRequest& request) = 0;
    virtual QFuture<void> audioEncoderFlush(int64_t encoder) = 0;
    virtual QFuture<void> destroyAudioEncoder(int64_t encoder) = 0;

    virtual QFuture<int64_t> createVideoEncoder(const VideoEncoderParams& params) = 0;
    virtual std::optional<QByteArray> videoEncoderGetSps(int64_t encoder) = 0;
    virtual std::optional<QByteArray> videoEncoderGetPps(int64_t encoder) = 0;
    virtual QFuture<int64_t> videoEncoderSendNV12Frame(const NV12FrameRequest& request) = 0;
    virtual QFuture<void> videoEncoderSetWriter(const SetWriterRequest& request) = 0;
    virtual QFuture<void> videoEncoderFlush(int64_t encoder) = 0;
    virtual QFuture<void> destroyVideoEncoder(int64_t encoder) = 0;

    virtual QFuture<int64_t> createMediaWriter(const MediaWriterParams& params) = 0;
    virtual QFuture<void> destroyMediaWriter(int64_t writer) = 0;

    virtual int64_t createAudioPlayer() = 0;
    virtual QFuture<bool> audioPlayerStart(int64_t player) = 0;
    virtual void audioPlayerWriteBuffer(const PlayerBufferRequest& request) = 0;
    virtual int64_t audioPlayerGetProgress(int64_t player) = 0;
    virtual int64_t audioPlayerGetBufferSamples(int64_t player) = 0;
    virtual QFuture<void> audioPlayerStop(int64_t player) = 0;
    virtual void destroyAudioPlayer(int64_t player) = 0;

    virtual int64_t createAudioRecorder() = 0;
    virtual QFuture<bool> audioRecorderStart(const RecorderStartRequest& request) = 0;
    // Nothing until the recorder has started.
    virtual std::optional<int64_t> audioRecorderGetProgress(int64_t recorder) = 0;
    virtual QFuture<void> audioRecorderStop(int64_t recorder) = 0;
    virtual void destroyAudioRecorder(int64_t recorder) = 0;

    virtual void startAudioDeviceEnumerator() = 0;
};

// The host of this process, made on first use (FFmpeg, rlottie and Qt Multimedia inside).
std::shared_ptr<DorvHost> processHost();

// A fresh host with its own objects and threads (tests and benchmarks make their own).
std::shared_ptr<DorvHost> createHost();

} // namespace dorv
