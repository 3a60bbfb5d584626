/*
 * Shows a video file's pictures and hands out its sound. For a play time, updateFrame() either
 * goes on to _readFrame(), which opens the decoder, reads a picture and puts its textures on the
 * items, or releases the decoder when neither the slice nor a transition at its edges needs it.
 * updateGraphicsVisible() settles separately whether the item is drawn. Picture and sound are
 * decoded apart, through _video and _audio, and the awaiting methods hold a reference to the slice
 * until they end.
 */
#include "tressel/ui/view_model/edit_video_slice.h"

#include <QFileInfo>
#include <algorithm>

#include "tressel/embeded_plugin/logger.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_transition_slice.h"

namespace tressel {

// Cuts a length in microseconds down to whole frames at 30 per second and answers milliseconds:
// 2050000 is 2050 ms, 61 frames, 2033 ms. Each division rounds down, so less than 34 ms gives 0.
std::int64_t mediaGridLength(std::int64_t durationUs) {
    const std::int64_t frames = (durationUs / 1000) * 30 / 1000;
    return frames * 1000 / 30;
}

EditVideoSlice::EditVideoSlice(std::int64_t duration, std::optional<MediaInfo> mediaInfo, QString path,
                               std::int64_t start)
    : EditGraphicsSlice(start, duration), _path(std::move(path)), _mediaInfo(std::move(mediaInfo)) {
    _name = QFileInfo(_path).fileName();
    initConstantBuffer();
    setSourceRotation(_mediaInfo ? double(_mediaInfo->rotate) * 3.141592653589793 / 180 : 0.0);
    _updateConstantBuffer();
    _resetGsItem();
}

// A decoder still held when the slice goes is released by its own finaliser.
EditVideoSlice::~EditVideoSlice() = default;

std::shared_ptr<EditVideoSlice> EditVideoSlice::fromMaterial(const EditMediaData& material, std::int64_t start) {
    if (!material.mediaInfo) return nullptr;
    const std::int64_t length = mediaGridLength(material.mediaInfo->duration);
    // A clip shorter than one frame makes no slice, so callers must expect null here as well as
    // without media info.
    if (length <= 0) return nullptr;
    return std::make_shared<EditVideoSlice>(length, material.mediaInfo, material.path, start);
}

void EditVideoSlice::setVolume(std::int64_t volume) { _volume = std::clamp<std::int64_t>(volume, 0, 128); }

QSizeF EditVideoSlice::originSize() const {
    return _mediaInfo ? QSizeF(_mediaInfo->width(), _mediaInfo->height()) : QSizeF(0, 0);
}

void EditVideoSlice::_resetGsItem() {
    const QSizeF size = originSize();
    auto item = quelm::GsItem::create(size.width(), size.height());
    item.setVisible(false);
    setGsItem(std::move(item));
    _bindConstantBuffer();
}

std::shared_ptr<EditSlice> EditVideoSlice::copy() const {
    // A newly constructed slice has its own _video and _audio, so the copy shares no decoder with
    // this one.
    auto copy = std::make_shared<EditVideoSlice>(duration(), _mediaInfo, _path, start());
    copy->_offset = _offset;
    copy->setVolume(_volume);
    copy->_mute = _mute;
    copy->_copyGeometryFrom(*this);
    copy->_name = _name;
    copy->_copyAdjustmentsFrom(*this);
    return copy;
}

bool EditVideoSlice::_isActive(const EditTransitionSlice* transition, std::int64_t t) {
    return transition && transition->start() <= t &&
           t < transition->start() + transition->duration() + transition->dTime();
}

QCoro::Task<> EditVideoSlice::updateFrame(std::int64_t t) {
    auto self = shared_from_this();
    const bool leftActive = _isActive(leftTransition().get(), t);
    const bool rightActive = _isActive(rightTransition().get(), t);
    if (!_gsItem) co_return;
    if (contains(t) || leftActive || rightActive) {
        // Play time becomes time in the file: with start 2000 and offset 500, t 2300 asks for 800.
        auto reading = _readFrame(t - start() + _offset);
        co_await reading;
    } else {
        auto releasing = _video.release();
        co_await releasing;
    }
}

QCoro::Task<> EditVideoSlice::_readFrame(std::int64_t sourceTime) {
    auto self = shared_from_this();
    if (!_mediaInfo) co_return;
    // Noted before the first await, so that a release while the decoder opens or reads shows as a
    // different number below.
    const std::uint64_t generation = _video.generation();
    auto opening = _video.open(*_mediaInfo);
    auto decoder = co_await opening;
    if (!decoder || !decoder->valid()) co_return;
    // A transition can ask for times outside the slice, such as -100 before its start, so the time
    // is held between 0 and the file's length, whose microseconds become milliseconds.
    const std::int64_t pts = std::clamp<std::int64_t>(sourceTime, 0, _mediaInfo->duration / 1000);
    auto reading = decoder->readPixel(pts, _mediaInfo->pixelFormat == 1 ? 1 : 2);
    std::optional<VideoFrame> frame = co_await reading;
    if (!frame) co_return;
    // Past where the file's pictures stop, the last one decoded stays on screen; the user's log
    // hears of it once.
    if (frame->dataEndsAtMs && pts > *frame->dataEndsAtMs && !_dataEndLogged) {
        _dataEndLogged = true;
        Logger::loge(QStringLiteral("video data ends early: %1 cannot be decoded at %2 ms, its pictures stop at %3 ms")
                         .arg(_path)
                         .arg(pts)
                         .arg(*frame->dataEndsAtMs));
    }
    // Closed while it decoded: the frame belongs to no open decoder any more.
    if (_video.generation() != generation || !_gsItem) {
        frame->destroy();
        co_return;
    }
    const QString shader = frame->pixelFormat == 1 ? QString::fromLatin1("rgba_crop") : QString::fromLatin1("i420_bt709");
    _setFrame(*_gsItem, *frame, shader);
    if (cropPreviewItem()) _setFrame(*cropPreviewItem(), *frame, shader);
    // The items hold their own references to the textures.
    frame->destroy();
}

void EditVideoSlice::_setFrame(const quelm::GsItem& item, const VideoFrame& frame, const QString& shader) {
    auto slot = [&](std::size_t i) { return frame.textures[i] ? &*frame.textures[i] : nullptr; };
    item.setTexture(slot(0), slot(1), slot(2), slot(3));
    item.setShader(shader);
}

void EditVideoSlice::_clearTextures() {
    if (_gsItem) _gsItem->setTexture(static_cast<const quelm::GsTexture*>(nullptr));
}

void EditVideoSlice::updateGraphicsVisible(std::int64_t t) {
    if (!_gsItem) return;
    const bool visible = contains(t);
    _gsItem->setVisible(visible);
    // While a transition covers the slice its filter still renders this item off screen, so the
    // textures stay even when t lies outside the slice. Otherwise a hidden item gives them up.
    if (_transitionCovers()) {
        _gsItem->disableDraw();
        return;
    }
    _gsItem->enableDraw();
    if (!visible) _clearTextures();
}

QCoro::Task<std::optional<QByteArray>> EditVideoSlice::readAudioSamples(std::int64_t t, std::int64_t length) {
    auto self = shared_from_this();
    auto reading = readSliceSamples(_audio, _mediaInfo, SliceTiming{start(), duration(), _offset}, t, length);
    co_return co_await reading;
}

QCoro::Task<> EditVideoSlice::closeDecoder() {
    auto self = shared_from_this();
    auto releasingSound = _audio.release();
    co_await releasingSound;
    auto releasingPicture = _video.release();
    co_await releasingPicture;
    // Comes after both awaits, so a picture put on the item while the releases ran is cleared too.
    _clearTextures();
}

void EditVideoSlice::closeDecoderAsync() {
    // Nothing is awaited here, and the item keeps its last picture.
    _audio.releaseAsync();
    _video.releaseAsync();
}

} // namespace tressel
