/*
 * Holds the base behaviour of timeline slices. Construction advances a per-thread counter, and
 * setGsItem adds a band offset to that count to place the item in z. Picture operations go through
 * _gsItem and are skipped without one.
 */
#include "tressel/ui/view_model/edit_slice.h"

namespace tressel {

EditSlice::EditSlice(std::int64_t start, std::int64_t duration) : _start(start), _duration(duration) { ++_zCounter; }

EditSlice::~EditSlice() = default;

void EditSlice::setSelected(bool selected) {
    _selected = selected;
    if (_gsItem) _gsItem->setSelected(selected);
}

void EditSlice::setGsItem(std::optional<quelm::GsItem> item) {
    _gsItem = std::move(item);
    if (!_gsItem) return;
    switch (type()) {
    // Uses the counter's value at the time of the call, not one kept per slice: after five slices
    // were built, a text item gets 2000005.
    case EditSliceType::text: _gsItem->setZ(static_cast<std::int32_t>(_zCounter + kTextZBand)); break;
    case EditSliceType::video: _gsItem->setZ(static_cast<std::int32_t>(_zCounter)); break;
    case EditSliceType::image: _gsItem->setZ(static_cast<std::int32_t>(_zCounter + kImageZBand)); break;
    default: break;
    }
}

std::int64_t EditSlice::z() const { return _gsItem ? _gsItem->z() : -1; }

void EditSlice::setZ(std::int64_t z) {
    if (_gsItem) _gsItem->setZ(static_cast<std::int32_t>(z));
}

std::shared_ptr<EditSlice> EditSlice::copy() const { return std::make_shared<EditSlice>(_start, _duration); }

QCoro::Task<> EditSlice::updateFrame(std::int64_t) { co_return; }

void EditSlice::updateGraphicsVisible(std::int64_t t) {
    if (_gsItem) _gsItem->setVisible(contains(t));
}

QCoro::Task<std::optional<QByteArray>> EditSlice::readAudioSamples(std::int64_t, std::int64_t) {
    co_return std::nullopt;
}

QCoro::Task<> EditSlice::closeDecoder() { co_return; }

void EditSlice::closeDecoderAsync() {}

} // namespace tressel
