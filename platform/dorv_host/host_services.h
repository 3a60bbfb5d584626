#pragma once
// HostServices: the DorvHost of this system (FFmpeg, rlottie, Qt Multimedia, the log).
//
// File, decode and encode work runs on the host's own thread pool. A decoder's reads and its
// destroy, and an encoder's sends and flush, run one after another in the order they were made,
// so a caller may fire several without waiting.
// Qt Multimedia objects live on the host's audio thread. Notices are posted to the
// user-interface thread.
#include <QThreadPool>
#include <atomic>

#include "platform/dorv_host/audio_io.h"
#include "platform/dorv_host/audio_sample_reader.h"
#include "platform/dorv_host/dorv_host.h"
#include "platform/dorv_host/handle_table.h"
#include "platform/dorv_host/host_log.h"
#include "platform/dorv_host/lottie_renderer.h"
#include "platform/dorv_host/media_muxer.h"
#include "platform/dorv_host/media_source.h"
#include "platform/dorv_host/serial_lane.h"
#include "platform/dorv_host/stream_encoders.h"
#include "platform/dorv_host/video_frame_reader.h"

namespace dorv {

class HostServices final : public DorvHost {
public:
    // Largest thumbnail the host makes; the picture keeps its aspect ratio inside it.
    static constexpr int kThumbnailWidth = 320;
    static constexpr int kThumbnailHeight = 180;

    HostServices();
    ~HostServices() override;

    // Ends the sound side: the device watcher goes and the audio thread ends (see
    // AudioThread::stop). Later sound calls do nothing. For the process's end.
    void endAudio();
    bool audioEnded() const { return _audio.isStopped(); }
    // Writes the queued log lines and ends the log's thread (see HostLog::stop). For the
    // process's end.
    void endLog() noexcept { _log.stop(); }
    bool logEnded() const { return _log.isStopped(); }
    // Lets the workers finish the calls they were given (and what those give them in turn),
    // waiting at most `ms`; true when they have. For the process's end: a decode still running
    // there would go on while the libraries' objects go under it.
    bool finishWork(int ms) { return _pool.waitForDone(ms); }

    void setNoticeHandler(NoticeHandler* handler) override;

    std::optional<int64_t> getChannelId() override;
    void writeLog(const LogRequest& request) override;
    void showFileInExplorer(const QString& path) override;

    QFuture<std::optional<MediaInfoAnswer>> parseMediaInfo(const QString& path) override;
    QFuture<std::optional<ThumbnailAnswer>> readThumbnail(const QString& path) override;

    QFuture<int64_t> createAudioDecoder(int64_t media) override;
    QFuture<std::optional<QByteArray>> readAudioSamples(const AudioSamplesRequest& request) override;
    QFuture<void> destroyDecoder(int64_t decoder) override;
    QFuture<int64_t> createVideoDecoder(int64_t media) override;
    QFuture<std::optional<FrameAnswer>> readVideoFrame(const VideoFrameRequest& request) override;

    QFuture<int64_t> createLottieDecoder(const QString& path) override;
    QFuture<std::optional<FrameAnswer>> readLottieFrame(const LottieFrameRequest& request) override;
    std::optional<LottieSizeAnswer> readLottieSize(int64_t decoder) override;
    std::optional<int64_t> readLottieDuration(int64_t decoder) override;
    void destroyLottieDecoder(int64_t decoder) override;

    QFuture<int64_t> createAudioEncoder(const AudioEncoderParams& params) override;
    std::optional<QByteArray> audioEncoderGetExtraData(int64_t encoder) override;
    QFuture<int64_t> audioEncoderSendS16Samples(const S16SamplesRequest& request) override;
    QFuture<void> audioEncoderSetWriter(const SetWriterRequest& request) override;
    QFuture<void> audioEncoderFlush(int64_t encoder) override;
    QFuture<void> destroyAudioEncoder(int64_t encoder) override;

    QFuture<int64_t> createVideoEncoder(const VideoEncoderParams& params) override;
    std::optional<QByteArray> videoEncoderGetSps(int64_t encoder) override;
    std::optional<QByteArray> videoEncoderGetPps(int64_t encoder) override;
    QFuture<int64_t> videoEncoderSendNV12Frame(const NV12FrameRequest& request) override;
    QFuture<void> videoEncoderSetWriter(const SetWriterRequest& request) override;
    QFuture<void> videoEncoderFlush(int64_t encoder) override;
    QFuture<void> destroyVideoEncoder(int64_t encoder) override;

    QFuture<int64_t> createMediaWriter(const MediaWriterParams& params) override;
    QFuture<void> destroyMediaWriter(int64_t writer) override;

    int64_t createAudioPlayer() override;
    QFuture<bool> audioPlayerStart(int64_t player) override;
    void audioPlayerWriteBuffer(const PlayerBufferRequest& request) override;
    int64_t audioPlayerGetProgress(int64_t player) override;
    int64_t audioPlayerGetBufferSamples(int64_t player) override;
    QFuture<void> audioPlayerStop(int64_t player) override;
    void destroyAudioPlayer(int64_t player) override;

    int64_t createAudioRecorder() override;
    QFuture<bool> audioRecorderStart(const RecorderStartRequest& request) override;
    std::optional<int64_t> audioRecorderGetProgress(int64_t recorder) override;
    QFuture<void> audioRecorderStop(int64_t recorder) override;
    void destroyAudioRecorder(int64_t recorder) override;

    void startAudioDeviceEnumerator() override;

    // Not host calls: what tests and benchmarks look at.
    int videoDecoderSeekCount(int64_t decoder) const;
    int audioDecoderSeekCount(int64_t decoder) const;
    void flushLog() { _log.flush(); }
    // No call is running or waiting on the host's workers (their answers may still be on their
    // way to the callers' event queues).
    bool workersIdle() const { return _pool.activeThreadCount() == 0; }
    void setDecoderThreads(int threads) { _decoderThreads = threads; }
    int decoderThreads() const { return _decoderThreads; }

private:
    struct Decoder {
        const std::shared_ptr<SerialLane> calls = std::make_shared<SerialLane>();
        std::mutex mutex; // also taken by the counters that tests read
        std::unique_ptr<VideoFrameReader> video;
        std::unique_ptr<AudioSampleReader> audio;
    };
    // Runs fn on the host pool; exceptions of any kind arrive in the future as HostError.
    template <typename Fn>
    auto run(Fn fn) -> QFuture<decltype(fn())>;
    // Runs fn on the host pool behind every earlier call in the object's lane (see SerialLane).
    template <typename Table, typename Fn>
    auto inOrder(Table& table, int64_t handle, Fn fn) -> QFuture<decltype(fn())>;
    // Runs fn(decoder) in the decoder's lane, under its mutex; an unknown handle fails.
    template <typename Fn>
    auto onDecoder(int64_t handle, Fn fn) -> QFuture<decltype(fn(std::declval<Decoder&>()))>;
    // Runs fn on the audio thread.
    template <typename T, typename Fn>
    QFuture<T> onAudio(Fn fn);

    QThreadPool _pool;
    HostLog _log;
    AudioThread _audio;
    std::shared_ptr<std::atomic<NoticeHandler*>> _handlerSlot = std::make_shared<std::atomic<NoticeHandler*>>(nullptr);
    // Threads of each video decoder. Every frame thread costs about one frame's decoding before
    // a newly opened decoder gives its first picture, which playback waits for at each clip and
    // transition start (with a thread per processor: over 150 ms at 1920x1080, five frames
    // frozen). Three keep that near the cost of one thread and still decode 1920x1080 over
    // fifteen times faster than it plays, for seeks and exports.
    std::atomic<int> _decoderThreads{3};
    HandleTable<MediaSource> _media{"media"};
    HandleTable<Decoder> _decoders{"decoder"};
    HandleTable<LottieRenderer> _lotties{"Lottie decoder"};
    HandleTable<AudioStreamEncoder> _audioEncoders{"audio encoder"};
    HandleTable<VideoStreamEncoder> _videoEncoders{"video encoder"};
    HandleTable<MediaMuxer> _writers{"media writer"};
    HandleTable<PcmPlayer> _players{"audio player"};
    HandleTable<WavRecorder> _recorders{"audio recorder"};
    std::shared_ptr<DeviceWatcher> _deviceWatcher;
};

} // namespace dorv
