#include "tressel/render/output_thread.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "quelm/blocking_audio_mixer.h"
#include "quelm/gs_device.h"
#include "quelm/gs_output_raw.h"
#include "quelm/gs_scene.h"
#include "quelm/media_core.h"
#include "quelm/sound_touch_controller.h"
#include "tressel/embeded_plugin/audio_encoder.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/embeded_plugin/media_writer.h"
#include "tressel/embeded_plugin/video_encoder.h"
#include "tressel/render/export_leftovers.h"
#include "tressel/runtime/ui_call.h"
#include "tressel/ui/view_model/edit_audio_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/slice_sound.h"
#include "tressel/works/works_xml_reader_orv2.h"
#include "tressel/works/xml_element.h"

namespace tressel {

namespace {

bool carriesSound(EditTrackType type) {
    return type == EditTrackType::video || type == EditTrackType::music || type == EditTrackType::audio;
}

bool givesSound(EditSliceType type) {
    return type == EditSliceType::video || type == EditSliceType::music || type == EditSliceType::audio;
}

// The mixer volume (0 to 100) of a slice that gives sound; nothing when it is muted or gives none.
std::optional<std::int32_t> mixVolume(const EditSlice& slice) {
    if (auto* video = dynamic_cast<const EditVideoSlice*>(&slice)) {
        if (video->mute()) return std::nullopt;
        return std::int32_t(mixerVolume(video->volume()));
    }
    if (auto* sound = dynamic_cast<const EditAudioSlice*>(&slice)) {
        if (sound->mute()) return std::nullopt;
        return std::int32_t(mixerVolume(sound->volume()));
    }
    return std::nullopt;
}

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::string text = e.what();
        return text.empty() ? std::string("error") : text;
    } catch (...) {
        return "error";
    }
}

// ".mp3" exactly, as the file name ends; anything else (".MP3" too) exports video.
bool isVideoPath(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return extension != QLatin1String(".mp3");
}

// Gives the written file its final name, replacing what had it; empty on success, else why not.
std::string renameToFinal(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error) return "cannot rename " + from.toStdString() + " to " + to.toStdString() + ": " + error.message();
    return {};
}

// One sounding slice's samples for one block, asked for and not yet in.
struct BlockRead {
    EditSlicePtr slice;
    std::int32_t volume;
    QCoro::Task<std::optional<QByteArray>> samples;
};

// Every sounding slice's samples for the 20 ms block at project time `g` microseconds.
struct BlockReads {
    std::int64_t g = 0;
    std::vector<BlockRead> reads;
};

// Everything one export opened, so that clean-up can close it whatever point the export reached.
struct Session {
    bool engineBound = false;
    bool contextOpen = false;
    EditProjectPtr project;
    std::shared_ptr<AudioEncoder> audio;
    std::shared_ptr<VideoEncoder> video;
    std::shared_ptr<MediaWriter> writer;
    quelm::GsOutputRaw output;
    bool outputStarted = false;
    quelm::BlockingAudioMixer mixer;
    std::optional<quelm::SoundTouchController> tempo;
    std::vector<std::uint8_t> block;
    // Frames and blocks handed to the encoders whose answers are still to come, oldest first.
    // The host runs each encoder's calls in the order they were made, so a few may be in
    // flight: the next frame is composed while the encoder takes the last ones.
    std::deque<QCoro::Task<std::int64_t>> pendingVideo;
    std::deque<QCoro::Task<std::int64_t>> pendingAudio;
    // The samples of the next blocks, oldest first, asked for ahead of their mixing.
    std::deque<BlockReads> readAhead;
    // Kept from block to block: one slice's samples placed in a block, and a block's answers.
    std::vector<std::uint8_t> packet;
    std::vector<std::optional<QByteArray>> arrived;
    SoundFailures soundFailures;
    std::string frameError;
};

// Answers outstanding at most per encoder before the next frame or block goes out.
constexpr std::size_t kEncoderCallsInFlight = 8;

// Blocks after the one being mixed whose samples are asked for ahead. The host answers the
// reads of one decoder in the order they were made, so each decoder still reads forward.
constexpr std::size_t kBlocksReadAhead = 3;

// Awaits the oldest answers until at most `keep` are outstanding.
QCoro::Task<> awaitPending(std::deque<QCoro::Task<std::int64_t>>& pending, std::size_t keep) {
    while (pending.size() > keep) {
        QCoro::Task<std::int64_t> task = std::move(pending.front());
        pending.pop_front();
        co_await std::move(task);
    }
}

QCoro::Task<> awaitPendingVideo(Session& s) {
    auto all = awaitPending(s.pendingVideo, 0);
    co_await all;
}

QCoro::Task<> awaitPendingAudio(Session& s) {
    auto all = awaitPending(s.pendingAudio, 0);
    co_await all;
}

QCoro::Task<> sendAudio(Session& s, const std::uint8_t* data, std::int64_t frames, std::int64_t position) {
    auto earlier = awaitPending(s.pendingAudio, kEncoderCallsInFlight - 1);
    co_await earlier;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(frames * 4));
    s.pendingAudio.push_back(s.audio->sendS16Samples(std::move(bytes), position));
}

// Starts every transition's and slice's frame update for project time t; awaited later.
std::vector<QCoro::Task<>> startFrameUpdates(const EditProject& project, std::int64_t t) {
    std::vector<QCoro::Task<>> updates;
    const auto transitions = project.transitions;
    const auto slices = project.allSlices();
    updates.reserve(transitions.size() + slices.size());
    for (const auto& transition : transitions) updates.push_back(transition->readFrame(t));
    for (const auto& slice : slices) updates.push_back(slice->updateFrame(t));
    return updates;
}

// Awaits every update, also after one failed, then reports the first failure.
QCoro::Task<> finishFrameUpdates(std::vector<QCoro::Task<>> updates) {
    std::exception_ptr failure;
    for (auto& update : updates) {
        try {
            co_await std::move(update);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// Starts reading every sounding slice's samples for the 20 ms block at project time `g`
// microseconds.
BlockReads startBlockReads(const EditProject& project, std::int64_t g) {
    BlockReads block;
    block.g = g;
    std::vector<BlockRead>& reads = block.reads;
    for (const auto& track : project.tracks()) {
        if (!carriesSound(track->type)) continue;
        for (const auto& slice : track->slices) {
            if (!givesSound(slice->type())) continue;
            std::optional<std::int32_t> volume = mixVolume(*slice);
            if (!volume) continue;
            reads.push_back(BlockRead{slice, *volume, slice->readAudioSamples(g / 1000, 20)});
        }
    }
    return block;
}

// Awaits the reads asked for ahead of blocks that will not be mixed, so that none is left
// running on a decoder.
QCoro::Task<> dropReadAhead(Session& s) {
    std::deque<BlockReads> blocks = std::move(s.readAhead);
    s.readAhead.clear();
    for (auto& block : blocks) {
        for (auto& read : block.reads) {
            try {
                co_await std::move(read.samples);
            } catch (...) {
            }
        }
    }
}

// One 20 ms block of project time `g` microseconds: every sounding slice's samples mixed and
// handed to the encoder, through the tempo changer when there is one. Before this block's
// samples are awaited, the next kBlocksReadAhead blocks' are asked for, so that they are read
// while this one is mixed and the next frames are composed.
QCoro::Task<> mixBlock(Session& s, std::int64_t g, std::int64_t& position) {
    if (s.readAhead.empty() || s.readAhead.front().g != g) {
        auto stale = dropReadAhead(s);
        co_await stale;
        s.readAhead.push_back(startBlockReads(*s.project, g));
    }
    while (s.readAhead.size() <= kBlocksReadAhead)
        s.readAhead.push_back(startBlockReads(*s.project, s.readAhead.back().g + OutputThread::kBlockUs));
    std::vector<BlockRead> sources = std::move(s.readAhead.front().reads);
    s.readAhead.pop_front();
    std::vector<std::optional<QByteArray>>& arrived = s.arrived;
    arrived.clear();
    // Every read is awaited; one that failed is that slice's silence.
    for (auto& source : sources) {
        try {
            arrived.push_back(co_await std::move(source.samples));
        } catch (...) {
            arrived.push_back(std::nullopt);
            s.soundFailures.report(*source.slice, std::current_exception());
        }
    }
    std::vector<std::uint8_t>& packet = s.packet;
    packet.resize(OutputThread::kBlockBytes);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const BlockRead& source = sources[i];
        const std::optional<QByteArray>& samples = arrived[i];
        if (!samples) continue;
        if (samples->size() > OutputThread::kBlockBytes)
            throw std::length_error("samples of " + std::to_string(samples->size()) + " bytes exceed a block");
        // A slice that begins inside the block gives only the part from its start, which
        // belongs at the end of the block.
        std::fill(packet.begin(), packet.end(), 0);
        std::memcpy(packet.data() + (OutputThread::kBlockBytes - samples->size()), samples->constData(),
                    std::size_t(samples->size()));
        s.mixer.pushSample(source.slice->mixerChannel(), packet.data(), OutputThread::kBlockBytes, source.volume);
    }
    s.mixer.mix(s.block.data(), OutputThread::kBlockBytes);
    if (!s.tempo) {
        auto sent = sendAudio(s, s.block.data(), OutputThread::kBlockFrames, position);
        co_await sent;
        position += OutputThread::kBlockFrames;
        co_return;
    }
    s.tempo->pushSamples(s.block.data(), OutputThread::kBlockFrames);
    for (;;) {
        const std::int64_t n = s.tempo->readSamples(s.block.data(), OutputThread::kBlockFrames);
        if (n <= 0) break;
        auto sent = sendAudio(s, s.block.data(), n, position);
        co_await sent;
        position += n;
    }
}

// What the tempo changer still holds back once the input has ended, up to `limit` frames of
// output in all, so that a changed speed keeps the last samples of the sound.
QCoro::Task<> flushTempo(Session& s, std::int64_t& position, std::int64_t limit) {
    if (!s.tempo) co_return;
    s.tempo->flush();
    for (;;) {
        const std::int64_t n = s.tempo->readSamples(s.block.data(), OutputThread::kBlockFrames);
        if (n <= 0) break;
        const std::int64_t take = std::min(n, limit - position);
        if (take <= 0) break;
        auto sent = sendAudio(s, s.block.data(), take, position);
        co_await sent;
        position += take;
    }
}

// How long the clean-up waits for the tasks this thread left running: far longer than a frame
// read takes, short enough that a host that no longer answers cannot keep the export open.
constexpr int kLeftTasksMs = 10000;

// Runs one clean-up step; a failure is remembered (the first one) and the next step runs.
template <typename Step>
QCoro::Task<> guarded(std::string& failure, Step step) {
    try {
        auto task = step();
        co_await task;
    } catch (...) {
        const std::string text = describe(std::current_exception());
        qWarning() << "export clean-up:" << QString::fromStdString(text);
        if (failure.empty()) failure = text;
    }
}

void post(const _OutputParam& param, OutputReplyMessage message) {
    if (param.replyPort->post(std::move(message)) && param.wakeOwner) param.wakeOwner();
}

} // namespace

std::int64_t OutputThread::frameToPtsUsec(std::int64_t frame, int frameRate) {
    if (frameRate <= 0) return 0;
    const double d = 1'000'000.0 / frameRate;
    return (frame / frameRate) * 1'000'000 + std::llround(double(frame % frameRate) * d);
}

OutputThread::OutputThread(ProgressCallback onProgress, Options options)
    : _onProgress(std::move(onProgress)), _options(std::move(options)), _listener(std::make_unique<QObject>()),
      _proxy(UiProxy::create()) {
    _readyPromise.start();
    _readySignal = _readyPromise.future();
    _exitPromise.start();
    _exitSignal = _exitPromise.future();
}

OutputThread::~OutputThread() {
    // Text requests of the export are answered with nothing from here on, so the thread never
    // waits on this (blocked) thread while it is joined.
    _proxy.reset();
    _replyPort->close();
    if (!_threadPort) {
        while (auto message = _replyPort->tryTake()) {
            if (auto* port = std::get_if<OutputCommandPort::Ptr>(&*message); port && *port) _threadPort = *port;
        }
    }
    if (_threadPort) {
        _threadPort->post("exit");
        _threadPort->close();
    }
    _worker.join();
    if (!_ready) _readyPromise.finish();
    if (!_exited) _exitPromise.finish();
}

QCoro::Task<> OutputThread::start(QString path, int width, int height, int frameRate, std::int64_t bitrate,
                                  int keyFrameInterval, double speed, QString projectText) {
    auto self = shared_from_this();
    if (_worker.joinable()) co_return;

    _OutputParam param;
    param.replyPort = _replyPort;
    param.projectText = std::move(projectText);
    param.connection = EmbededPlatform::instance().connection();
    param.path = std::move(path);
    param.width = width / 4 * 4;
    param.height = height / 2 * 2;
    param.frameRate = frameRate;
    param.bitrate = bitrate;
    param.keyFrameInterval = keyFrameInterval;
    param.proxyPort = _proxy->sendPort();
    param.speed = speed;
    param.enginePath = _options.enginePath.empty() ? std::string(quelm::quelmPath) : _options.enginePath;
    param.probe = _options.probe;
    // The listener outlives the worker (the destructor joins first); a wake-up still queued when
    // it goes is dropped by Qt.
    param.wakeOwner = [listener = _listener.get(), this] { postTo(listener, [this] { _drainPorts(); }); };

    auto exitPort = _exitPort;
    auto wake = param.wakeOwner;
    _worker = WorkerThread("OutputThread", [param = std::move(param), exitPort, wake]() mutable {
        std::string error;
        try {
            _outputThreadEntry(std::move(param));
        } catch (...) {
            error = describe(std::current_exception());
        }
        exitPort->post(error);
        wake();
    });
    if (!_ready) co_await _readySignal;
}

QCoro::Task<> OutputThread::stop() {
    auto self = shared_from_this();
    _exitRequested = true;
    if (_threadPort) _threadPort->post("exit");
    _drainPorts();
    if (!_worker.joinable() || _exited) co_return;
    co_await _exitSignal;
}

void OutputThread::_drainPorts() {
    auto drainReplies = [this] {
        while (auto message = _replyPort->tryTake()) {
            if (auto* port = std::get_if<OutputCommandPort::Ptr>(&*message)) {
                if (!*port || _threadPort) continue;
                _threadPort = *port;
                if (_exitRequested) _threadPort->post("exit");
                if (!_ready) {
                    _ready = true;
                    _readyPromise.finish();
                }
            } else if (auto* progress = std::get_if<OutputProgress>(&*message)) {
                if (_onProgress) _onProgress(*progress);
            }
        }
    };
    drainReplies();
    while (auto notice = _exitPort->tryTake()) {
        if (_exited) continue;
        // The last report was posted before the end notice: it is taken before the end counts.
        drainReplies();
        qDebug() << "OutputThread onExit";
        _exitError = *notice;
        if (!_exitError.empty()) qWarning() << "output thread ended with" << QString::fromStdString(_exitError);
        _exited = true;
        // A thread that died before sending its port ends the wait of start() too.
        if (!_ready) {
            _ready = true;
            _readyPromise.finish();
        }
        _exitPromise.finish();
    }
}

void OutputThread::_outputThreadEntry(_OutputParam param) {
    if (param.probe) param.probe->onStart();
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto run = [&]() -> QCoro::Task<> {
        try {
            auto body = _outputLoop(std::move(param));
            co_await body;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = run();
    if (!done) loop.exec();
    if (error) {
        const std::string text = describe(error);
        Logger::logf(QStringLiteral("output thread error ") + QString::fromStdString(text));
        std::rethrow_exception(error);
    }
}

QCoro::Task<> OutputThread::_outputLoop(_OutputParam param) {
    EmbededPlatform::instance().connect(param.connection);
    auto port = OutputCommandPort::create();
    // The owner went away before the thread got going: nobody would read the reports.
    if (!param.replyPort->post(port)) co_return;
    if (param.wakeOwner) param.wakeOwner();

    bool cancel = false;
    auto listen = [&] {
        while (auto message = port->tryTake()) {
            if (*message == "exit") cancel = true;
        }
        if (port->isClosed()) cancel = true;
    };

    const bool videoExport = isVideoPath(param.path);
    // A crash leaves only this name behind; the next export into the folder or the next start
    // removes it, since the lock held on it here for the whole run goes with the process.
    const QString temporaryPath = exportTemporaryPathOf(param.path);
    std::unique_ptr<ExportFileLock> temporaryLock;
    const int fps = param.frameRate > 0 ? param.frameRate : 30;
    const double speed = param.speed > 0 ? param.speed : 1.0;

    Session s;
    std::string failure;
    std::int64_t total = 0;
    std::int64_t frame = 0;
    std::int64_t position = 0;
    bool reachedEnd = false;
    // Frame updates started ahead of the next frame; they hold their slices until they end, so
    // every way out awaits them (a task left running would wait for this thread's event loop
    // after it has ended, keeping its slice and what it holds for good).
    std::vector<QCoro::Task<>> ahead;

    try {
        // --- set-up ------------------------------------------------------------------------
        temporaryLock = ExportFileLock::take(temporaryPath);
        if (!temporaryLock) throw std::runtime_error("another export writes " + temporaryPath.toStdString());
        quelm::MediaCore::ensureInitialized(param.enginePath);
        s.engineBound = true;
        quelm::GsDevice::initThreadContext();
        s.contextOpen = true;

        s.project = EditProject::create();
        {
            std::optional<XmlElement> parsed = parseXml(param.projectText.toUtf8());
            if (!parsed) throw std::runtime_error("the project text cannot be read");
            const auto root = std::make_shared<XmlElement>(std::move(*parsed));
            WorksXmlReaderOptions options;
            options.diableThumbnail = true;
            options.proxyPort = param.proxyPort;
            WorksXmlReaderOrv2 reader(s.project, std::move(options));
            auto reading = reader.read(*root);
            ChangeList records = co_await reading;
            for (const auto& record : records) record->execute();
            s.project->updateDuration();
        }
        total = std::llround(double(s.project->duration()) * 1000.0 / speed);

        auto audioCreating = AudioEncoder::create(videoExport ? AudioEncoderType::aac : AudioEncoderType::mp3);
        s.audio = co_await audioCreating;
        if (videoExport) {
            auto videoCreating =
                VideoEncoder::create(param.width, param.height, fps, param.bitrate, param.keyFrameInterval);
            s.video = co_await videoCreating;
        }
        auto extraReading = s.audio->extradata();
        const QByteArray extradata = (co_await extraReading).value_or(QByteArray());
        QByteArray sps, pps;
        if (s.video) {
            auto spsReading = s.video->sps();
            sps = (co_await spsReading).value_or(QByteArray());
            auto ppsReading = s.video->pps();
            pps = (co_await ppsReading).value_or(QByteArray());
        }
        auto writerCreating = MediaWriter::create(temporaryPath, extradata, videoExport, param.width, param.height, fps,
                                                  param.bitrate, param.keyFrameInterval, sps, pps);
        s.writer = co_await writerCreating;
        auto audioLinking = s.audio->setWriter(s.writer);
        co_await audioLinking;
        if (s.video) {
            auto videoLinking = s.video->setWriter(s.writer);
            co_await videoLinking;
        }

        s.output = quelm::GsOutputRaw::create(*s.project->gsScene(), std::uint32_t(param.width),
                                              std::uint32_t(param.height));
        Session* session = &s;
        s.output.start([session](const std::uint8_t* y, std::int32_t yStride, const std::uint8_t* uv,
                                 std::int32_t uvStride, std::uint32_t width, std::uint32_t height, std::int64_t pts) {
            if (!session->video) return;
            // The host copies the planes before the call returns; the answer is awaited a few
            // frames later (see kEncoderCallsInFlight).
            session->pendingVideo.push_back(
                session->video->sendNV12Frame(y, yStride, uv, uvStride, int(width), int(height), pts));
        });
        s.outputStarted = true;

        s.mixer = quelm::BlockingAudioMixer::create();
        for (const auto& track : s.project->tracks()) {
            if (!carriesSound(track->type)) continue;
            for (const auto& slice : track->slices) slice->setMixerChannel(s.mixer.addChannel());
        }
        s.block.assign(kBlockBytes, 0);

        const long tempo = std::lround(100 * speed);
        if (tempo != 100) s.tempo.emplace(quelm::SoundTouchController::create(std::uint32_t(tempo)));

        // --- frames ------------------------------------------------------------------------
        auto projectTime = [&](std::int64_t j) { return std::int64_t(double(j) * speed / 1000.0); };
        std::int64_t g = 0;
        std::optional<std::int64_t> aheadFor;
        for (;;) {
            listen();
            if (cancel) break;
            const std::int64_t j = frameToPtsUsec(frame, fps);
            if (j >= total) break;
            if (videoExport) {
                const std::int64_t t = projectTime(j);
                if (aheadFor != t) {
                    // Not started ahead (the first frame): start them now.
                    auto started = finishFrameUpdates(startFrameUpdates(*s.project, t));
                    std::exception_ptr staleFailure;
                    if (!ahead.empty()) {
                        try {
                            auto stale = finishFrameUpdates(std::move(ahead));
                            co_await stale;
                        } catch (...) {
                            staleFailure = std::current_exception();
                        }
                    }
                    ahead.clear();
                    co_await started;
                    if (staleFailure) std::rethrow_exception(staleFailure);
                } else {
                    auto finishing = finishFrameUpdates(std::move(ahead));
                    ahead.clear();
                    co_await finishing;
                }
                aheadFor.reset();
                auto earlier = awaitPending(s.pendingVideo, kEncoderCallsInFlight - 1);
                co_await earlier;
                // Nothing awaits from here to the frame output, so no other work of this
                // thread's event loop can touch the scene in between.
                for (const auto& transition : s.project->transitions) transition->updateGraphicsVisible(t);
                for (const auto& slice : s.project->allSlices()) slice->updateGraphicsVisible(t);
                quelm::GsDevice::handleFiler();
                quelm::GsDevice::outputFrame(std::uint64_t(j));
            }

            const std::int64_t next = frameToPtsUsec(frame + 1, fps);
            if (videoExport && next < total) {
                // The next frame's decoding runs while this frame's sound is mixed.
                aheadFor = projectTime(next);
                ahead = startFrameUpdates(*s.project, *aheadFor);
            }
            while (std::llround(double(g) / speed) < next) {
                auto mixing = mixBlock(s, g, position);
                co_await mixing;
                g += kBlockUs;
            }

            post(param, OutputProgress{j, total, fps, true, false, false});
            if (param.probe) param.probe->onFrame(int(frame));
            ++frame;
        }
        if (!ahead.empty()) {
            auto rest = finishFrameUpdates(std::move(ahead));
            co_await rest;
        }
        auto unread = dropReadAhead(s);
        co_await unread;
        reachedEnd = !cancel;

        auto lastFrame = awaitPendingVideo(s);
        co_await lastFrame;
        const std::int64_t endUs = reachedEnd ? total : frameToPtsUsec(frame, fps);
        auto tail = flushTempo(s, position, std::llround(double(endUs) * 44100.0 / 1e6));
        co_await tail;
        auto lastBlock = awaitPendingAudio(s);
        co_await lastBlock;
        if (param.probe) param.probe->onSoundEnd(position);
    } catch (...) {
        failure = describe(std::current_exception());
    }

    // --- clean-up, on every way out ----------------------------------------------------------
    // The frames and blocks still on their way are answered first (their failure is reported,
    // not thrown), then the encoders are flushed and the writer destroyed, which writes the
    // trailer: a cancelled or failed export still leaves a file that opens.
    std::string closing;
    if (!ahead.empty()) {
        // Their failure means nothing more once the export has failed.
        std::string ignored;
        auto step0 = guarded(ignored, [&ahead]() -> QCoro::Task<> {
            auto t = finishFrameUpdates(std::move(ahead));
            co_await t;
        });
        co_await step0;
        ahead.clear();
    }
    {
        auto step1 = guarded(closing, [&s]() -> QCoro::Task<> { auto t = awaitPendingVideo(s); co_await t; });
        co_await step1;
    }
    {
        auto step2 = guarded(closing, [&s]() -> QCoro::Task<> { auto t = awaitPendingAudio(s); co_await t; });
        co_await step2;
    }
    {
        // Reads asked for ahead of a block that an error kept from being mixed.
        auto unread = dropReadAhead(s);
        co_await unread;
    }
    s.block.clear();
    s.mixer.destroy();
    if (s.outputStarted) {
        try {
            s.output.stop();
        } catch (const std::exception& e) {
            qWarning() << "export clean-up:" << e.what();
        }
    }
    s.output.destroy();
    if (s.audio && s.writer) {
        {
            auto step3 = guarded(closing, [&s]() -> QCoro::Task<> { auto t = s.audio->flush(); co_await t; });
            co_await step3;
        }
    }
    if (s.video && s.writer) {
        {
            auto step4 = guarded(closing, [&s]() -> QCoro::Task<> { auto t = s.video->flush(); co_await t; });
            co_await step4;
        }
    }
    if (s.audio) {
        auto step5 = guarded(closing, [&s]() -> QCoro::Task<> { auto t = s.audio->destroy(); co_await t; });
        co_await step5;
    }
    if (s.video) {
        auto step6 = guarded(closing, [&s]() -> QCoro::Task<> { auto t = s.video->destroy(); co_await t; });
        co_await step6;
    }
    if (s.writer) {
        auto step7 = guarded(closing, [&s]() -> QCoro::Task<> { auto t = s.writer->destroy(); co_await t; });
        co_await step7;
    }
    {
        // Frame reads that the project's records started when it was read run on this thread's
        // event loop; they end before the decoders close and the loop goes.
        for (int waited = 0; detachedRunning() > 0 && waited < kLeftTasksMs; waited += 5) {
            auto pause = delay(std::chrono::milliseconds(5));
            co_await pause;
        }
    }
    if (s.project) {
        for (const auto& slice : s.project->allSlices()) {
            {
                auto step8 = guarded(closing, [slice]() -> QCoro::Task<> { auto t = slice->closeDecoder(); co_await t; });
                co_await step8;
            }
        }
    }
    s.tempo.reset();
    s.project.reset();
    if (s.contextOpen) {
        try {
            quelm::GsDevice::uninitThreadContext();
        } catch (const std::exception& e) {
            qWarning() << "export clean-up:" << e.what();
        }
    }
    // A clean-up step that failed after a clean run means the file is not whole either.
    if (failure.empty() && !closing.empty()) failure = closing;
    // A whole file, or a cancelled one that ends early but plays, takes its final name; a failed
    // one keeps the temporary name, so it never looks finished.
    if (failure.empty() && s.writer) failure = renameToFinal(temporaryPath, param.path);
    // Without a writer nothing went into the file that the lock made.
    const QFileInfo unwritten(temporaryPath);
    if (!s.writer && unwritten.isFile() && !unwritten.isSymLink() && unwritten.size() == 0) QFile::remove(temporaryPath);
    if (!failure.empty()) Logger::logf(QStringLiteral("output thread error ") + QString::fromStdString(failure));

    OutputProgress last;
    last.total = total;
    last.frameRate = fps;
    last.valid = true;
    last.finished = true;
    last.failed = !failure.empty();
    last.current = reachedEnd && failure.empty() ? total : frameToPtsUsec(frame, fps);
    post(param, last);
}

} // namespace tressel
