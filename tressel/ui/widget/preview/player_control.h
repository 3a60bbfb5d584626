#pragma once
// PlayerControl: what the player toolbar needs of the project's playback control.
//
// The toolbar only starts, restarts and stops playback and shows whether it runs; the
// project's playback controller does the work and notifies the project's listeners after every
// start and stop, which is when the toolbar looks at isPlaying() again. Playing counts while a
// project player or a microphone recording runs. User-interface thread only.
#include <QCoro/QCoroTask>

namespace tressel {

class PlayerControl {
public:
    virtual ~PlayerControl() = default;

    virtual bool isPlaying() const = 0;
    // Plays from the play position.
    virtual QCoro::Task<> startPlayer() = 0;
    // Stops, goes to position 0 and plays.
    virtual QCoro::Task<> restartPlayer() = 0;
    // Stops playback (and recording), setting the play position to where the sound stopped.
    virtual QCoro::Task<> stop() = 0;
};

} // namespace tressel
