/*
 * Shows a Lottie animation by asking a host decoder for the frame at a fraction of its length and
 * putting the textures on the canvas item and the crop preview. readFrame gets its decoder from
 * _openDecoder, which creates it on demand and makes overlapping callers wait on _opening for the
 * same one. Both ways of closing go through _takeDecoder, whose release count lets an opening that
 * finishes too late notice that its decoder is no longer wanted.
 */
#include "tressel/ui/view_model/edit_svg_slice.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPromise>
#include <cmath>

#include "tressel/runtime/task_helpers.h"

namespace tressel {

namespace {

const QString kLottieShader = QStringLiteral("bgra_crop");

// The pointer refers into the given textures, so they must outlive its use; an empty slot becomes
// null.
const quelm::GsTexture* slot(const FrameTextures& textures, std::size_t i) {
    return textures[i] ? &*textures[i] : nullptr;
}

void showFrame(const quelm::GsItem& item, const FrameTextures& textures) {
    item.setTexture(slot(textures, 0), slot(textures, 1), slot(textures, 2), slot(textures, 3));
    item.setShader(kLottieShader);
}

void releaseLater(std::shared_ptr<LottieDecoder> decoder) {
    if (!decoder) return;
    detach([decoder] { return decoder->destroy(); }, "Lottie decoder release");
}

} // namespace

std::shared_ptr<EditSvgSlice> EditSvgSlice::create(std::int64_t duration, std::int64_t height, std::int64_t width,
                                                   QString name, QString path, std::int64_t start,
                                                   std::int64_t animationDuration, std::int64_t offset) {
    auto slice = std::make_shared<EditSvgSlice>(Token{}, duration, height, width, std::move(name), std::move(path),
                                                start, animationDuration, offset);
    // Started after construction because the slice's coroutines call shared_from_this, which
    // throws until a shared_ptr owns the object.
    _startFirstFrame(slice);
    return slice;
}

EditSvgSlice::EditSvgSlice(Token token, std::int64_t duration, std::int64_t height, std::int64_t width, QString name,
                           QString path, std::int64_t start, std::int64_t animationDuration, std::int64_t offset)
    : EditGifSlice(token, duration, height, width, std::move(name), std::move(path), start, animationDuration,
                   offset) {
    if (_gsItem) _gsItem->setSize(originSize());
}

EditSvgSlice::~EditSvgSlice() {
    // Dropping the decoder's handle object sends the host's destroy call.
    _lottieDecoder.reset();
}

std::shared_ptr<EditSlice> EditSvgSlice::copy() const {
    // Going through create gives the copy its own first frame request; the open decoder is not
    // shared with it.
    auto copy = create(duration(), height(), width(), name(), path(), start(), animationDuration(), offset());
    copy->_copyGeometryFrom(*this);
    copy->_copyAdjustmentsFrom(*this);
    return copy;
}

double EditSvgSlice::framePosition(std::int64_t t, std::int64_t animationDuration) {
    // open() sets a length of 0 when the host gives no valid decoder, and this keeps the division
    // below from using it.
    if (animationDuration <= 0) return 0.0;
    return double(loopTime(t, animationDuration)) / double(animationDuration);
}

QCoro::Task<> EditSvgSlice::open() {
    auto self = shared_from_this();
    // This decoder serves only to measure the animation and is never stored in _lottieDecoder.
    auto creating = LottieDecoder::create(path());
    std::shared_ptr<LottieDecoder> decoder = co_await creating;
    if (!decoder || !decoder->valid()) {
        _setAnimationDuration(0);
        _setSize(0, 0);
        co_return;
    }
    auto askingLength = decoder->duration();
    const std::int64_t length = co_await askingLength;
    auto askingSize = decoder->size();
    const QSizeF size = co_await askingSize;
    _setAnimationDuration(length);
    _setSize(std::llround(size.width()), std::llround(size.height()));
}

// QCoro moves from what co_return is given: members are handed out through a local copy.
QCoro::Task<std::shared_ptr<LottieDecoder>> EditSvgSlice::_openDecoder() {
    if (_lottieDecoder) {
        std::shared_ptr<LottieDecoder> current = _lottieDecoder;
        co_return current;
    }
    if (_opening) {
        // Copied because the opening call resets _opening while this one is suspended. The decoder
        // read afterwards is null if a release came in meanwhile.
        const QFuture<void> opening = *_opening;
        co_await opening;
        std::shared_ptr<LottieDecoder> current = _lottieDecoder;
        co_return current;
    }
    QPromise<void> done;
    done.start();
    _opening = done.future();
    // If the count is 3 here and a close raises it to 4 during the await, the comparison below
    // fails and the new decoder is destroyed instead of stored.
    const std::uint64_t releases = _releases;
    std::shared_ptr<LottieDecoder> decoder;
    try {
        auto creating = LottieDecoder::create(path());
        decoder = co_await creating;
    } catch (const std::exception& e) {
        qWarning() << "Lottie decoder failed for" << path() << ":" << e.what();
    }
    // No decoder from the host: an invalid one stays until it is released.
    if (!decoder) decoder = std::make_shared<LottieDecoder>(nullptr, 0);
    if (releases == _releases) {
        _lottieDecoder = decoder;
    } else {
        releaseLater(decoder); // released while it opened
    }
    // _lottieDecoder is settled and _opening cleared before finish() releases the waiters, which
    // then read the decoder.
    _opening.reset();
    done.finish();
    std::shared_ptr<LottieDecoder> current = _lottieDecoder;
    co_return current;
}

QCoro::Task<> EditSvgSlice::readFrame(std::int64_t t) {
    auto self = shared_from_this();
    auto opening = _openDecoder();
    const std::shared_ptr<LottieDecoder> decoder = co_await opening;
    if (!decoder || !decoder->valid()) co_return;
    const double position = framePosition(t, animationDuration());
    auto reading = decoder->readPixel(position);
    std::optional<LottieFrame> frame = co_await reading;
    if (!frame) co_return;
    // A frame that arrives after its decoder was released is dropped.
    if (decoder == _lottieDecoder) {
        if (_gsItem) showFrame(*_gsItem, frame->textures);
        if (const auto& preview = cropPreviewItem()) showFrame(*preview, frame->textures);
    }
    // Placed outside the check so that a dropped frame is destroyed as well as a shown one.
    frame->destroy();
}

std::shared_ptr<LottieDecoder> EditSvgSlice::_takeDecoder() {
    // Counted even when there is no decoder yet, since that is the state during an opening.
    ++_releases;
    return std::exchange(_lottieDecoder, nullptr);
}

QCoro::Task<> EditSvgSlice::closeVideoDecoder() {
    auto self = shared_from_this();
    if (auto decoder = _takeDecoder()) {
        auto destroying = decoder->destroy();
        co_await destroying;
    }
}

void EditSvgSlice::closeDecoderAsync() {
    // Taking the decoder first also makes a pending readFrame drop its frame, so it cannot put
    // textures back after they are cleared.
    releaseLater(_takeDecoder());
    _clearTextures();
}

} // namespace tressel
