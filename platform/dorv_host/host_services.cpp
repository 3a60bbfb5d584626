#include "platform/dorv_host/host_services.h"

#include <QCoreApplication>
#include <QPromise>
#include <QtConcurrent>
#include <mutex>

#include "platform/dorv_host/file_manager.h"
#include "tressel/runtime/ui_call.h"

namespace dorv {

namespace {

template <typename T>
struct AudioDeleter {
    void operator()(T* object) const { object->deleteLater(); }
};

} // namespace

HostServices::HostServices() {
    _pool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
    _pool.setObjectName(QStringLiteral("host workers"));
}

HostServices::~HostServices() {
    endAudio();
    _pool.waitForDone();
    _writers.takeAll(); // an unfinished output still gets its trailer
}

namespace {

// fn with exceptions of any kind turned into HostError.
template <typename Fn>
auto hostCall(Fn fn) {
    return [fn = std::move(fn)]() mutable {
        try {
            return fn();
        } catch (const HostError&) {
            throw;
        } catch (const std::exception& e) {
            throw HostError(QString::fromUtf8(e.what()));
        } catch (...) {
            throw HostError(QStringLiteral("host call failed"));
        }
    };
}

// fn run now: its answer as a ready future, or its failure, as a HostError, in the future.
template <typename Fn>
auto answerNow(Fn fn) -> QFuture<decltype(fn())> {
    try {
        return QtFuture::makeReadyFuture(hostCall(std::move(fn))());
    } catch (const HostError& e) {
        return QtFuture::makeExceptionalFuture<decltype(fn())>(e);
    }
}

} // namespace

template <typename Fn>
auto HostServices::run(Fn fn) -> QFuture<decltype(fn())> {
    return QtConcurrent::run(&_pool, hostCall(std::move(fn)));
}

template <typename Table, typename Fn>
auto HostServices::inOrder(Table& table, int64_t handle, Fn fn) -> QFuture<decltype(fn())> {
    // An unknown handle fails the way every other call does.
    auto object = table.find(handle);
    if (!object) return run(std::move(fn));
    return object->calls->post(_pool, hostCall(std::move(fn)));
}

template <typename T, typename Fn>
QFuture<T> HostServices::onAudio(Fn fn) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    _audio.post([promise, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) fn();
            else promise->addResult(fn());
        } catch (const HostError& e) {
            promise->setException(e);
        } catch (const std::exception& e) {
            promise->setException(HostError(QString::fromUtf8(e.what())));
        } catch (...) {
            promise->setException(HostError(QStringLiteral("audio call failed")));
        }
        promise->finish();
    });
    return future;
}

void HostServices::setNoticeHandler(NoticeHandler* handler) { _handlerSlot->store(handler); }

void HostServices::endAudio() {
    _deviceWatcher.reset();
    _audio.stop();
}

// ---------------------------------------------------------------- small calls

std::optional<int64_t> HostServices::getChannelId() {
#ifdef TRESSEL_CHANNEL_ID
    return int64_t(TRESSEL_CHANNEL_ID);
#else
    return std::nullopt; // this build belongs to no distribution channel
#endif
}

void HostServices::writeLog(const LogRequest& request) { _log.write(request.level, request.content); }

void HostServices::showFileInExplorer(const QString& path) { showInFileManager(path); }

// ---------------------------------------------------------------- probe and decoders

QFuture<std::optional<MediaInfoAnswer>> HostServices::parseMediaInfo(const QString& path) {
    return run([this, path]() -> std::optional<MediaInfoAnswer> {
        auto source = probeMedia(path);
        if (!source) return std::nullopt;
        auto shared = std::make_shared<MediaSource>(std::move(*source));
        shared->info.handle = _media.add(shared);
        return shared->info;
    });
}

QFuture<std::optional<ThumbnailAnswer>> HostServices::readThumbnail(const QString& path) {
    return run([path] { return readThumbnailOf(path, kThumbnailWidth, kThumbnailHeight); });
}

QFuture<int64_t> HostServices::createAudioDecoder(int64_t media) {
    return run([this, media] {
        auto source = _media.get(media);
        // A file without sound has no audio decoder, and the probe already knows it: the answer
        // is none, as the client expects of such a file, not a failure.
        if (source->audioStream < 0) return int64_t(0);
        auto decoder = std::make_shared<Decoder>();
        decoder->audio = std::make_unique<AudioSampleReader>(*source);
        return _decoders.add(decoder);
    });
}

template <typename Fn>
auto HostServices::onDecoder(int64_t handle, Fn fn) -> QFuture<decltype(fn(std::declval<Decoder&>()))> {
    using T = decltype(fn(std::declval<Decoder&>()));
    auto decoder = _decoders.find(handle);
    if (!decoder)
        return QtFuture::makeExceptionalFuture<T>(HostError(QStringLiteral("no decoder with handle %1").arg(handle)));
    auto lane = decoder->calls;
    return lane->post(_pool, hostCall([decoder = std::move(decoder), fn = std::move(fn)]() mutable -> T {
        std::lock_guard lock(decoder->mutex);
        return fn(*decoder);
    }));
}

QFuture<std::optional<QByteArray>> HostServices::readAudioSamples(const AudioSamplesRequest& request) {
    // Samples that follow on from the last ones, with nothing else queued for the decoder, are
    // read on the caller's thread: a few frames of sound decode in far less time than a hand-over
    // to a worker and back costs (an export asks for every 20 ms of every slice).
    auto decoder = _decoders.find(request.handle);
    if (decoder && request.duration >= 0 && request.duration <= 3600 * 1000) {
        std::optional<QFuture<std::optional<QByteArray>>> answer;
        decoder->calls->runNowIfIdle(_pool, [&] {
            std::unique_lock lock(decoder->mutex, std::try_to_lock);
            if (!lock || !decoder->audio || !decoder->audio->readsOn(request.pts, request.duration)) return;
            answer = answerNow([&]() -> std::optional<QByteArray> {
                return decoder->audio->read(request.pts, request.duration);
            });
        });
        if (answer) return *answer;
    }
    return onDecoder(request.handle, [request](Decoder& decoder) -> std::optional<QByteArray> {
        if (!decoder.audio) throw HostError(QStringLiteral("not an audio decoder"));
        if (request.duration < 0 || request.duration > 3600 * 1000)
            throw HostError(QStringLiteral("bad duration %1").arg(request.duration));
        return decoder.audio->read(request.pts, request.duration);
    });
}

QFuture<void> HostServices::destroyDecoder(int64_t handle) {
    auto decoder = _decoders.take(handle);
    if (!decoder) return QtFuture::makeExceptionalFuture(HostError(QStringLiteral("no decoder with handle %1").arg(handle)));
    // Closing a frame-threaded decoder joins its threads: not on the caller's thread. It runs
    // behind the reads asked for before, which are still answered.
    auto lane = decoder->calls;
    return lane->post(_pool, hostCall([decoder = std::move(decoder)]() mutable {
        std::lock_guard lock(decoder->mutex);
        decoder->video.reset();
        decoder->audio.reset();
    }));
}

QFuture<int64_t> HostServices::createVideoDecoder(int64_t media) {
    return run([this, media] {
        auto source = _media.get(media);
        auto decoder = std::make_shared<Decoder>();
        decoder->video = std::make_unique<VideoFrameReader>(*source, _decoderThreads.load());
        return _decoders.add(decoder);
    });
}

QFuture<std::optional<FrameAnswer>> HostServices::readVideoFrame(const VideoFrameRequest& request) {
    auto decoder = _decoders.find(request.handle);
    // An answer ready in a decoder that nothing else uses is given on the caller's thread.
    std::optional<QFuture<std::optional<FrameAnswer>>> answer;
    if (decoder) {
        decoder->calls->runNowIfIdle(_pool, [&] {
            std::unique_lock lock(decoder->mutex, std::try_to_lock);
            if (!lock || !decoder->video || !decoder->video->answersAtOnce(request.pts, request.format)) return;
            answer = answerNow([&] { return decoder->video->read(request.pts, request.format); });
        });
    }
    if (!answer) {
        answer = onDecoder(request.handle, [request](Decoder& decoder) {
            if (!decoder.video) throw HostError(QStringLiteral("not a video decoder"));
            return decoder.video->read(request.pts, request.format);
        });
    }
    // Once answered, the decoder gets the next forward request ready, unless a call is waiting
    // for it by then: that one goes first.
    if (decoder) {
        SerialLane* lane = decoder->calls.get(); // the decoder holds its lane
        lane->post(_pool, [decoder = std::move(decoder), lane] {
            if (lane->waiting()) return;
            std::lock_guard lock(decoder->mutex);
            try {
                if (decoder->video) decoder->video->prepareNext();
            } catch (...) {
                // The request that needs it meets the same failure and reports it.
            }
        });
    }
    return *answer;
}

int HostServices::videoDecoderSeekCount(int64_t handle) const {
    auto decoder = _decoders.get(handle);
    std::lock_guard lock(decoder->mutex);
    return decoder->video ? decoder->video->seekCount() : 0;
}

int HostServices::audioDecoderSeekCount(int64_t handle) const {
    auto decoder = _decoders.get(handle);
    std::lock_guard lock(decoder->mutex);
    return decoder->audio ? decoder->audio->seekCount() : 0;
}

QFuture<int64_t> HostServices::createLottieDecoder(const QString& path) {
    return run([this, path]() -> int64_t {
        // A missing file or one that is no animation has no decoder: the client keeps such a
        // sticker and lists its file, as it does for any missing medium. So has a picture too
        // large to draw, refused like a damaged file.
        std::shared_ptr<LottieRenderer> renderer;
        try {
            renderer = std::make_shared<LottieRenderer>(path);
        } catch (const HostError&) {
            return 0;
        }
        if (renderer->oversized()) return 0;
        return _lotties.add(std::move(renderer));
    });
}

QFuture<std::optional<FrameAnswer>> HostServices::readLottieFrame(const LottieFrameRequest& request) {
    return run([this, request] { return _lotties.get(request.handle)->frameAt(request.pos); });
}

std::optional<LottieSizeAnswer> HostServices::readLottieSize(int64_t decoder) {
    return _lotties.get(decoder)->size();
}

std::optional<int64_t> HostServices::readLottieDuration(int64_t decoder) {
    return _lotties.get(decoder)->durationMs();
}

void HostServices::destroyLottieDecoder(int64_t decoder) {
    if (!_lotties.take(decoder)) throw HostError(QStringLiteral("no Lottie decoder with handle %1").arg(decoder));
}

// ---------------------------------------------------------------- encoders and writer

QFuture<int64_t> HostServices::createAudioEncoder(const AudioEncoderParams& params) {
    return run([this, params] { return _audioEncoders.add(std::make_shared<AudioStreamEncoder>(params)); });
}

std::optional<QByteArray> HostServices::audioEncoderGetExtraData(int64_t encoder) {
    return _audioEncoders.get(encoder)->extradata();
}

QFuture<int64_t> HostServices::audioEncoderSendS16Samples(const S16SamplesRequest& request) {
    return inOrder(_audioEncoders, request.handle,
                   [this, request] { return _audioEncoders.get(request.handle)->send(request.data, request.pts); });
}

QFuture<void> HostServices::audioEncoderSetWriter(const SetWriterRequest& request) {
    return run([this, request] { _audioEncoders.get(request.handle)->linkTo(_writers.get(request.writer)); });
}

QFuture<void> HostServices::audioEncoderFlush(int64_t encoder) {
    return inOrder(_audioEncoders, encoder, [this, encoder] { _audioEncoders.get(encoder)->flush(); });
}

QFuture<void> HostServices::destroyAudioEncoder(int64_t encoder) {
    auto object = _audioEncoders.take(encoder);
    if (!object) return QtFuture::makeExceptionalFuture(HostError(QStringLiteral("no audio encoder with handle %1").arg(encoder)));
    return run([object = std::move(object)]() mutable {
        object->abandon();
        object.reset();
    });
}

QFuture<int64_t> HostServices::createVideoEncoder(const VideoEncoderParams& params) {
    return run([this, params] { return _videoEncoders.add(std::make_shared<VideoStreamEncoder>(params)); });
}

std::optional<QByteArray> HostServices::videoEncoderGetSps(int64_t encoder) { return _videoEncoders.get(encoder)->sps(); }

std::optional<QByteArray> HostServices::videoEncoderGetPps(int64_t encoder) { return _videoEncoders.get(encoder)->pps(); }

QFuture<int64_t> HostServices::videoEncoderSendNV12Frame(const NV12FrameRequest& request) {
    // The planes belong to the caller and may go as soon as this call returns. With nothing
    // queued for the encoder the picture is encoded on the caller's thread, from the caller's
    // planes, which the encoder copies into its own frames before it returns: no copy of ours and
    // no hand-over to a worker and back (an export sends every frame). Otherwise the planes are
    // copied here, once, into the picture the encoder takes later.
    std::shared_ptr<av::FramePtr> picture;
    if (auto encoder = _videoEncoders.find(request.handle)) {
        std::optional<QFuture<int64_t>> answer;
        encoder->calls->runNowIfIdle(_pool, [&] {
            answer = answerNow([&] { return encoder->sendFromCallersPlanes(request); });
        });
        if (answer) return *answer;
        try {
            picture = std::make_shared<av::FramePtr>(encoder->copyPicture(request));
        } catch (const std::exception& e) {
            return QtFuture::makeExceptionalFuture<int64_t>(HostError(QString::fromUtf8(e.what())));
        }
    }
    return inOrder(_videoEncoders, request.handle, [this, request, picture] {
        return _videoEncoders.get(request.handle)->send(request, picture ? std::move(*picture) : nullptr);
    });
}

QFuture<void> HostServices::videoEncoderSetWriter(const SetWriterRequest& request) {
    return run([this, request] { _videoEncoders.get(request.handle)->linkTo(_writers.get(request.writer)); });
}

QFuture<void> HostServices::videoEncoderFlush(int64_t encoder) {
    return inOrder(_videoEncoders, encoder, [this, encoder] { _videoEncoders.get(encoder)->flush(); });
}

QFuture<void> HostServices::destroyVideoEncoder(int64_t encoder) {
    auto object = _videoEncoders.take(encoder);
    if (!object) return QtFuture::makeExceptionalFuture(HostError(QStringLiteral("no video encoder with handle %1").arg(encoder)));
    return run([object = std::move(object)]() mutable {
        object->abandon();
        object.reset();
    });
}

QFuture<int64_t> HostServices::createMediaWriter(const MediaWriterParams& params) {
    return run([this, params] { return _writers.add(std::make_shared<MediaMuxer>(params)); });
}

QFuture<void> HostServices::destroyMediaWriter(int64_t writer) {
    auto object = _writers.take(writer);
    if (!object) return QtFuture::makeExceptionalFuture(HostError(QStringLiteral("no media writer with handle %1").arg(writer)));
    return run([object = std::move(object)]() mutable {
        // In the export's order the encoders are gone by now and this finishes the file. Dropped
        // out of order (an export that failed), the last encoder to go finishes it, after
        // handing over what it still held.
        if (object.use_count() == 1) object->finish();
    });
}

// ---------------------------------------------------------------- player

int64_t HostServices::createAudioPlayer() {
    auto* player = new PcmPlayer;
    player->moveToThread(_audio.context()->thread());
    return _players.add(std::shared_ptr<PcmPlayer>(player, AudioDeleter<PcmPlayer>()));
}

QFuture<bool> HostServices::audioPlayerStart(int64_t handle) {
    auto player = _players.get(handle);
    return onAudio<bool>([player] { return player->start(); });
}

void HostServices::audioPlayerWriteBuffer(const PlayerBufferRequest& request) {
    _players.get(request.handle)->enqueue(request.buffer);
}

int64_t HostServices::audioPlayerGetProgress(int64_t handle) {
    auto player = _players.get(handle);
    if (player->failed()) throw HostError(QStringLiteral("the audio output failed"));
    return player->playedFrames();
}

int64_t HostServices::audioPlayerGetBufferSamples(int64_t handle) {
    auto player = _players.get(handle);
    if (player->failed()) throw HostError(QStringLiteral("the audio output failed"));
    return player->queuedFrames();
}

QFuture<void> HostServices::audioPlayerStop(int64_t handle) {
    auto player = _players.get(handle);
    return onAudio<void>([player] { player->stop(); });
}

void HostServices::destroyAudioPlayer(int64_t handle) {
    if (!_players.take(handle)) throw HostError(QStringLiteral("no audio player with handle %1").arg(handle));
}

// ---------------------------------------------------------------- recorder

int64_t HostServices::createAudioRecorder() {
    auto handle = std::make_shared<std::atomic<int64_t>>(0);
    std::weak_ptr<std::atomic<NoticeHandler*>> slot = _handlerSlot;
    auto* recorder = new WavRecorder([handle, slot] {
        const int64_t h = handle->load();
        tressel::postToUi([slot, h] {
            if (auto s = slot.lock())
                if (NoticeHandler* n = s->load()) n->onRecordStopped(h);
        });
    });
    recorder->moveToThread(_audio.context()->thread());
    const int64_t h = _recorders.add(std::shared_ptr<WavRecorder>(recorder, AudioDeleter<WavRecorder>()));
    handle->store(h);
    return h;
}

QFuture<bool> HostServices::audioRecorderStart(const RecorderStartRequest& request) {
    auto recorder = _recorders.get(request.handle);
    return onAudio<bool>([recorder, request] { return recorder->start(request.device, request.path); });
}

std::optional<int64_t> HostServices::audioRecorderGetProgress(int64_t handle) {
    auto recorder = _recorders.get(handle);
    if (!recorder->started()) return std::nullopt;
    return recorder->recordedMs();
}

QFuture<void> HostServices::audioRecorderStop(int64_t handle) {
    auto recorder = _recorders.get(handle);
    return onAudio<void>([recorder] { recorder->stop(); });
}

void HostServices::destroyAudioRecorder(int64_t handle) {
    if (!_recorders.take(handle)) throw HostError(QStringLiteral("no audio recorder with handle %1").arg(handle));
}

// ---------------------------------------------------------------- devices

void HostServices::startAudioDeviceEnumerator() {
    std::weak_ptr<std::atomic<NoticeHandler*>> slot = _handlerSlot;
    auto deliver = [slot](std::function<void(NoticeHandler*)> fn) {
        tressel::postToUi([slot, fn = std::move(fn)] {
            if (auto s = slot.lock())
                if (NoticeHandler* n = s->load()) fn(n);
        });
    };
    if (!_deviceWatcher) {
        DeviceWatcher::Callbacks callbacks;
        callbacks.listChanged = [deliver](QList<DeviceEntry> all) {
            deliver([all](NoticeHandler* n) { n->onDeviceListChanged(all); });
        };
        callbacks.defaultInputChanged = [deliver](QString id) {
            deliver([id](NoticeHandler* n) { n->onDefaultInputDeviceChanged(id); });
        };
        callbacks.defaultOutputChanged = [deliver] {
            deliver([](NoticeHandler* n) { n->onDefaultOutputDeviceChanged(); });
        };
        auto* watcher = new DeviceWatcher(std::move(callbacks));
        watcher->moveToThread(_audio.context()->thread());
        _deviceWatcher = std::shared_ptr<DeviceWatcher>(watcher, AudioDeleter<DeviceWatcher>());
    }
    auto watcher = _deviceWatcher;
    _audio.post([watcher] { watcher->start(); });
}

// ---------------------------------------------------------------- factories

std::shared_ptr<DorvHost> createHost() { return std::make_shared<HostServices>(); }

namespace {

std::shared_ptr<DorvHost>* processHostSlot = nullptr;

// How long the process's end waits for calls still on the workers: far longer than any one
// decode or encode step, short enough that a call stuck on a dead file system cannot keep a
// closed editor from ending.
constexpr int kEndOfWorkMs = 10000;

// Run when the application object goes, before the static objects of the libraries: Qt
// Multimedia's sound server connection among them, which must not go while the audio thread
// still uses it (the client library then aborts the process on its way out), and Qt's own
// application data, which the log's thread reads to find its file. The workers finish first
// too, as Qt's own pool does at this point: a frame being decoded or made ready for the next
// request, or a decoder being closed, would otherwise run on while the process ends.
void endProcessHostThreads() {
    if (auto* host = dynamic_cast<HostServices*>(processHostSlot->get())) {
        host->endAudio();
        if (!host->finishWork(kEndOfWorkMs))
            host->writeLog(LogRequest{2, QStringLiteral("the host's workers were still busy when the process ended")});
        host->endLog();
    }
}

} // namespace

std::shared_ptr<DorvHost> processHost() {
    // Made once and never destroyed: handle objects of every thread may still talk to it while
    // the process goes down.
    static std::shared_ptr<DorvHost>* host = [] {
        processHostSlot = new std::shared_ptr<DorvHost>(createHost());
        qAddPostRoutine(endProcessHostThreads);
        return processHostSlot;
    }();
    return *host;
}

} // namespace dorv
