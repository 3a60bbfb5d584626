/*
 * Mixes a project's sound into packets and turns the host player's progress into the play
 * position. start() hands out mixer channels and queues the first packets; each updateProgress()
 * then reads the host's counters, lets _onAudioPlayProgress set the position and the _needsMix
 * flag, and tops up the queue by one packet if needed. Both get their packets from _mix and
 * advance _mixPosition once the packet is ready, so it is the start time of the next packet. The
 * coroutines hold a shared pointer to the player so that it outlives their awaits.
 */
#include "tressel/ui/view_model/edit_project_player.h"

#include <cstring>
#include <stdexcept>

#include "tressel/embeded_plugin/audio_player.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_audio_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/slice_sound.h"

namespace tressel {

namespace {

// start() and _mix both select tracks by this test, so the tracks that are mixed are of the kinds
// whose slices were given channels.
bool carriesSound(EditTrackType type) {
    return type == EditTrackType::video || type == EditTrackType::music || type == EditTrackType::audio;
}

// The mixer volume (0 to 100) of a slice that gives sound; nothing for the other kinds.
std::optional<std::int32_t> mixVolume(const EditSlice& slice) {
    switch (slice.type()) {
    case EditSliceType::video:
        // A muted slice yields 0 rather than nothing, so _mix still reads and pushes its samples;
        // nothing makes _mix skip the read altogether.
        if (auto* video = dynamic_cast<const EditVideoSlice*>(&slice))
            return video->mute() ? 0 : std::int32_t(mixerVolume(video->volume()));
        return std::nullopt;
    case EditSliceType::music:
    case EditSliceType::audio:
        if (auto* sound = dynamic_cast<const EditAudioSlice*>(&slice))
            return sound->mute() ? 0 : std::int32_t(mixerVolume(sound->volume()));
        return std::nullopt;
    default: return std::nullopt;
    }
}

QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

// The project must not be null here. _mixPosition is initialised from _startPosition, which works
// because the header declares _startPosition first; members are initialised in declaration order.
EditProjectPlayer::EditProjectPlayer(const std::shared_ptr<EditProject>& project, std::function<void()> onEnd)
    : _project(project), _onEnd(std::move(onEnd)), _mixer(quelm::BlockingAudioMixer::create()),
      _startPosition(project->previewPts()), _mixPosition(_startPosition), _mixBufffer(kAudioSamplePackageSize) {}

EditProjectPlayer::~EditProjectPlayer() = default;

QCoro::Task<bool> EditProjectPlayer::start() {
    auto self = shared_from_this();
    auto project = _project.lock();
    if (!project) co_return false;

    auto creating = AudioPlayer::create();
    std::shared_ptr<AudioPlayer> player = co_await creating;
    if (!player || !player->valid()) {
        _noSoundOutput = true;
        co_return false;
    }

    bool started = false;
    try {
        for (const auto& track : project->tracks()) {
            if (!carriesSound(track->type)) continue;
            for (const auto& slice : track->slices) slice->setMixerChannel(_mixer.addChannel());
        }
        // With a start position of 500, twenty packets of 100 ms leave _mixPosition at 2500.
        for (int i = 0; i < kPrefillPackets; ++i) {
            auto mixing = _mix(_mixPosition);
            QByteArray packet = co_await mixing;
            _mixPosition += kPacketMs;
            // The write is not awaited, so the lambda captures the player and the packet by value.
            // The local player is used because _audioPlayer is set only after a successful start.
            detach([player, packet] { return player->writeBuffer(packet); }, "audio player write");
        }
        auto starting = player->start();
        started = co_await starting;
        // An exception in the block skips this line and leaves the flag false, which is how
        // noSoundOutput() tells an error from a missing output.
        _noSoundOutput = !started;
    } catch (const std::exception& e) {
        Logger::loge(QStringLiteral("player prepare audio buffer error: ") + what(e));
        started = false;
    }
    if (started) _audioPlayer = player;
    co_return started;
}

QCoro::Task<QByteArray> EditProjectPlayer::_mix(std::int64_t t) {
    auto self = shared_from_this();
    auto project = _project.lock();
    if (project) {
        // A copy of the lists: the tracks may change while the slices' samples are awaited.
        std::vector<EditSlicePtr> slices;
        for (const auto& track : project->tracks())
            if (carriesSound(track->type)) slices.insert(slices.end(), track->slices.begin(), track->slices.end());

        for (const auto& slice : slices) {
            std::optional<std::int32_t> volume = mixVolume(*slice);
            if (!volume) continue;
            std::optional<QByteArray> samples;
            try {
                auto reading = slice->readAudioSamples(t, kPacketMs);
                samples = co_await reading;
            } catch (...) {
                // A failed read costs only this slice its part of the packet: samples stays empty
                // and the loop goes on with the next one.
                _soundFailures.report(*slice, std::current_exception());
            }
            if (!samples) continue;
            try {
                // Without this check the offset below would turn negative and the copy would write
                // in front of the buffer.
                if (samples->size() > kAudioSamplePackageSize)
                    throw std::length_error("samples of " + std::to_string(samples->size()) + " bytes exceed a packet");
                // A slice that begins inside the span gives only the part from its start, which
                // belongs at the end of the packet.
                std::vector<std::uint8_t> packet(kAudioSamplePackageSize, 0);
                // For a slice that begins 40 ms into the packet, 60 ms of sound is 2646 frames or
                // 10584 bytes, copied to offset 17640 - 10584 = 7056, which is exactly 40 ms.
                std::memcpy(packet.data() + (kAudioSamplePackageSize - samples->size()), samples->constData(),
                            std::size_t(samples->size()));
                _mixer.pushSample(slice->mixerChannel(), packet.data(), kAudioSamplePackageSize, *volume);
            } catch (const std::exception& e) {
                Logger::loge(QStringLiteral("audio mixer push sample error: ") + what(e));
            }
        }
    }
    _mixer.mix(_mixBufffer.data(), kAudioSamplePackageSize);
    // QByteArray copies the bytes, so the next mix can overwrite the shared buffer while this
    // packet still waits to be written.
    co_return QByteArray(reinterpret_cast<const char*>(_mixBufffer.data()), kAudioSamplePackageSize);
}

QCoro::Task<> EditProjectPlayer::updateProgress() {
    auto self = shared_from_this();
    std::int64_t played = 0, queued = 0;
    // Without a host player both counts stay 0, which reads as the start position with an empty
    // queue.
    if (_audioPlayer) {
        auto askingPlayed = _audioPlayer->progress();
        played = co_await askingPlayed;
        auto askingQueued = _audioPlayer->bufferSamples();
        queued = co_await askingQueued;
    }
    _onAudioPlayProgress(played, queued);
    RenderManager::instance().notifyRealTimePreview();

    // No await lies between this test and setting _mixing, so overlapping polls on the one thread
    // cannot both get past it.
    if (!_needsMix || _mixing) co_return;
    _mixing = true;
    try {
        auto mixing = _mix(_mixPosition);
        QByteArray packet = co_await mixing;
        _mixPosition += kPacketMs;
        if (auto player = _audioPlayer) detach([player, packet] { return player->writeBuffer(packet); }, "audio player write");
    } catch (const std::exception& e) {
        // The position stays, so the next poll mixes the same packet again.
        Logger::loge(QStringLiteral("audio mixer push sample error: ") + what(e));
    }
    _mixing = false;
}

QCoro::Task<> EditProjectPlayer::stop() {
    auto self = shared_from_this();
    if (_audioPlayer) {
        auto stopping = _audioPlayer->stop();
        co_await stopping;
    }
}

void EditProjectPlayer::_onAudioPlayProgress(std::int64_t played, std::int64_t queued) {
    // Decided before the project is looked up, so the flag stays current even when the project is
    // gone.
    _needsMix = queued < kLowWaterSamples;
    auto project = _project.lock();
    if (!project) return;

    // Multiplying before dividing keeps the milliseconds. From a start of 2000, 11025 played
    // frames add 250, giving 2250, which the frame grid snaps to 2233.
    std::int64_t position = _startPosition + played * 1000 / kSampleRate;
    const std::int64_t duration = project->duration();
    if (position >= duration) position = duration;
    const std::int64_t pts = frameGridPts(position);
    // With follow off the project's position is left alone, but the end check below still runs.
    if (pts != project->previewPts() && follow) project->setPreviewPts(pts);
    // The unsnapped position counts too: a project whose end lies off the frame grid would
    // otherwise snap below its end on every poll and never stop.
    if ((pts >= duration || position >= duration) && _onEnd) _onEnd();
}

} // namespace tressel
