#pragma once
// EditSlice: base of every item of the timeline.
//
// A slice has a start and a length in milliseconds on the project's frame grid, the timeline's
// hover and selection flags, the mixer channel that playback uses for its sound and, for visual
// slices, one engine item in the project's canvas scene. The virtual operations below are what
// the project's preview update, playback and export call on every kind; the base does nothing
// (and answers no sound). The base is concrete: copying a kind without its own copy (a
// transition) gives a plain EditSlice of type unknow.
//
// Slices are held by std::shared_ptr: tracks and the project own them, undo records keep
// removed ones alive, transitions refer to their neighbours weakly. A slice belongs to the
// thread that built it; each thread counts its own slices (zCounter), which orders new items.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "quelm/gs_item.h"
#include "tressel/ui/view_model/edit_track_type.h"

namespace tressel {

class EditSlice : public std::enable_shared_from_this<EditSlice> {
public:
    // Offsets of the z bands: video items lie below pictures and stickers, pictures below text.
    static constexpr std::int64_t kImageZBand = 1'000'000;
    static constexpr std::int64_t kTextZBand = 2'000'000;

    EditSlice(std::int64_t start, std::int64_t duration);
    virtual ~EditSlice();

    EditSlice(const EditSlice&) = delete;
    EditSlice& operator=(const EditSlice&) = delete;

    std::int64_t start() const { return _start; }
    void setStart(std::int64_t start) { _start = start; }
    std::int64_t duration() const { return _duration; }
    void setDuration(std::int64_t duration) { _duration = duration; }
    // start <= t < start + duration.
    bool contains(std::int64_t t) const { return _start <= t && t < _start + _duration; }

    bool hovered() const { return _hovered; }
    void setHovered(bool hovered) { _hovered = hovered; }
    bool selected() const { return _selected; }
    // Mirrors the flag onto the item's selection frame.
    void setSelected(bool selected);

    std::int64_t mixerChannel() const { return _mixerChannel; }
    void setMixerChannel(std::int64_t channel) { _mixerChannel = channel; }

    // Empty until the slice is first written to a project file.
    const QString& uuid() const { return _uuid; }
    void setUuid(const QString& uuid) { _uuid = uuid; }

    // The engine item, null for slices that only give sound.
    const quelm::GsItem* gsItem() const { return _gsItem ? &*_gsItem : nullptr; }
    // Stores the item and gives it the z of the slice's band (nothing for other kinds).
    void setGsItem(std::optional<quelm::GsItem> item);

    // The item's z, or -1 without an item; setting it without an item does nothing.
    std::int64_t z() const;
    void setZ(std::int64_t z);

    virtual EditSliceType type() const { return EditSliceType::unknow; }
    // A new slice of the same kind and timing; see each kind for what else it carries over.
    virtual std::shared_ptr<EditSlice> copy() const;

    // Brings the item's picture to play time t (decoding where the kind needs it).
    virtual QCoro::Task<> updateFrame(std::int64_t t);
    // Shows the item exactly while t lies inside the slice. Called under the device lock.
    virtual void updateGraphicsVisible(std::int64_t t);
    // PCM of the window [t, t + length) in ms, or nothing when the slice gives no sound there.
    virtual QCoro::Task<std::optional<QByteArray>> readAudioSamples(std::int64_t t, std::int64_t length);
    // Releases the decoders and waits for the release.
    virtual QCoro::Task<> closeDecoder();
    // Releases the decoders without waiting.
    virtual void closeDecoderAsync();
    // Whether the slice's media is there; only then does its item join the canvas.
    virtual bool isExists() const { return true; }

    // The source time at the slice's start, for kinds that have one (video, stickers, sound);
    // the others ignore a new value.
    virtual std::int64_t offset() const { return 0; }
    virtual void setOffset(std::int64_t) {}
    // The display name, for kinds that have one; the others ignore a new value.
    virtual QString name() const { return {}; }
    virtual void setName(const QString&) {}

    // How many slices this thread has built; only the order of the values matters.
    static std::int64_t zCounter() { return _zCounter; }

protected:
    std::optional<quelm::GsItem> _gsItem;

private:
    static inline thread_local std::int64_t _zCounter = 0;

    std::int64_t _start = 0;
    std::int64_t _duration = 0;
    bool _hovered = false;
    bool _selected = false;
    std::int64_t _mixerChannel = 0;
    QString _uuid;
};

using EditSlicePtr = std::shared_ptr<EditSlice>;

} // namespace tressel
