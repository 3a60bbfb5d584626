#pragma once
// EditProjectPlayer: plays the project with sound and is the clock of playback.
//
// It mixes the sound of every slice on the video, music and audio tracks in packets of 100 ms
// through the engine's mixer and queues them on the host's audio player: 20 packets ahead at
// the start, then one more per poll while fewer than 22050 sample frames (half a second) are
// queued. The play position is derived from the sample frames the host has actually played,
// so picture and sound stay together: a slow video decode only makes the picture catch up, it
// never holds the sound back.
//
// One player serves one playback run; ProjectPreviewController makes it, polls it every 30 ms
// and stops it. Polls are not serialised (a poll may start while the previous one waits for the
// host); only the top-up mix is guarded, so at most one mix runs at a time. The player holds
// its project weakly (the project owns the controller that owns the player). User-interface
// thread only; held by std::shared_ptr and kept alive across its own awaits.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "quelm/blocking_audio_mixer.h"
#include "tressel/ui/view_model/slice_sound.h"

namespace tressel {

class AudioPlayer;
class EditProject;

// Bytes of one playback packet: 100 ms of 44100 Hz stereo s16 (4410 sample frames).
inline constexpr int kAudioSamplePackageSize = 17640;

// A time in ms snapped to the 30 fps grid: within each 100 ms, 0 to 32 go to 0, 33 to 65 to
// 33, 66 to 98 to 66 and 99 to the next hundred.
constexpr std::int64_t frameGridPts(std::int64_t t) {
    const std::int64_t r = t % 100;
    const std::int64_t base = t - r;
    if (r < 33) return base;
    if (r < 66) return base + 33;
    if (r < 99) return base + 66;
    return base + 100;
}

class EditProjectPlayer : public std::enable_shared_from_this<EditProjectPlayer> {
public:
    static constexpr int kPrefillPackets = 20;
    static constexpr std::int64_t kPacketMs = 100;
    // Below this many queued sample frames the next poll mixes one more packet.
    static constexpr std::int64_t kLowWaterSamples = 22050;
    static constexpr std::int64_t kSampleRate = 44100;

    // `onEnd` runs on every poll once the play position has reached the project's duration.
    EditProjectPlayer(const std::shared_ptr<EditProject>& project, std::function<void()> onEnd);
    ~EditProjectPlayer();
    EditProjectPlayer(const EditProjectPlayer&) = delete;
    EditProjectPlayer& operator=(const EditProjectPlayer&) = delete;

    // Creates the host player, gives every sounding slice a mixer channel, queues 2 s of sound
    // and starts the host player. False when the host player is invalid or an error came up
    // (logged); the host player is kept only on success.
    QCoro::Task<bool> start();
    // One poll: the play position from the played samples, a redraw request, and a top-up mix
    // when the last poll found the queue low.
    QCoro::Task<> updateProgress();
    // Stops the host player when there is one.
    QCoro::Task<> stop();

    // One packet of the project's sound from time t (ms).
    QCoro::Task<QByteArray> _mix(std::int64_t t);
    // The play position from the played and queued sample frames.
    void _onAudioPlayProgress(std::int64_t played, std::int64_t queued);

    // Whether polls move the project's play position.
    bool follow = true;

    const std::shared_ptr<AudioPlayer>& audioPlayer() const { return _audioPlayer; }
    // After a failed start: whether it failed for want of a sound output (the host could make no
    // audio player or could not start it), rather than on an error.
    bool noSoundOutput() const { return _noSoundOutput; }
    std::int64_t startPosition() const { return _startPosition; }
    std::int64_t mixPosition() const { return _mixPosition; }
    bool needsMix() const { return _needsMix; }
    bool isMixing() const { return _mixing; }

private:
    std::weak_ptr<EditProject> _project;
    std::function<void()> _onEnd;
    std::shared_ptr<AudioPlayer> _audioPlayer;
    quelm::BlockingAudioMixer _mixer;
    std::int64_t _startPosition = 0;
    std::int64_t _mixPosition = 0;
    bool _needsMix = false;
    bool _mixing = false;
    bool _noSoundOutput = false;
    // The mixer's output, reused for every packet.
    std::vector<std::uint8_t> _mixBufffer;
    SoundFailures _soundFailures;
};

} // namespace tressel
