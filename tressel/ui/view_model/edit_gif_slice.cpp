/*
 * Shows an animated picture on a scene item, one frame at a time. updateFrame turns play time into
 * animation time and calls readFrame, which wraps that time into the loop, finds the frame index
 * and uploads the picture only if the index differs from _shownFrame. When the play position is
 * outside the slice and its transitions, the frame source is released and the texture cleared.
 * Objects are made through create(), since the first frame request needs a finished object owned
 * by a shared_ptr.
 */
#include "tressel/ui/view_model/edit_gif_slice.h"

#include <QImageReader>

#include "platform/dorv_host/picture_bound.h"
#include "quelm/gs_texture.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"

namespace tressel {

namespace {

// A transition is on screen from its start to its end plus the gap between its neighbours.
bool transitionActive(const EditTransitionSlice* transition, std::int64_t t) {
    if (!transition) return false;
    // The range is half open: with start 1000, duration 500 and dTime 200, t = 1699 is active and
    // t = 1700 is not.
    return transition->start() <= t && t < transition->start() + transition->duration() + transition->dTime();
}

} // namespace

std::shared_ptr<EditGifSlice> EditGifSlice::create(std::int64_t duration, std::int64_t height, std::int64_t width,
                                                   QString name, QString path, std::int64_t start,
                                                   std::int64_t animationDuration, std::int64_t offset) {
    auto slice = std::make_shared<EditGifSlice>(Token{}, duration, height, width, std::move(name), std::move(path),
                                                start, animationDuration, offset);
    // readFrame calls shared_from_this, which throws while no shared_ptr owns the object, so this
    // request cannot move into the constructor.
    _startFirstFrame(slice);
    return slice;
}

EditGifSlice::EditGifSlice(Token, std::int64_t duration, std::int64_t height, std::int64_t width, QString name,
                           QString path, std::int64_t start, std::int64_t animationDuration, std::int64_t offset)
    : EditGraphicsSlice(start, duration),
      _path(std::move(path)),
      _name(std::move(name)),
      _offset(std::max<std::int64_t>(0, offset)),
      _animationDuration(animationDuration),
      _width(width),
      _height(height) {
    // Reads originSize(), so the width and height must be set by now. It also has to come before
    // _resetGsItem, whose binding does nothing while there is no buffer.
    initConstantBuffer();
    _resetGsItem();
}

EditGifSlice::~EditGifSlice() = default;

void EditGifSlice::_startFirstFrame(const std::shared_ptr<EditGifSlice>& slice) {
    detach([slice] { return slice->readFrame(0); }, "sticker frame");
}

void EditGifSlice::_resetGsItem() {
    auto item = quelm::GsItem::create(double(_width), double(_height));
    // The item has no texture yet, so it starts hidden; readFrame changes the shader to rgba_crop
    // once it has set a picture.
    item.setVisible(false);
    item.setShader(QStringLiteral("rgba"));
    setGsItem(std::move(item));
    _bindConstantBuffer();
}

void EditGifSlice::_setSize(std::int64_t width, std::int64_t height) {
    _width = width;
    _height = height;
}

std::shared_ptr<EditSlice> EditGifSlice::copy() const {
    // create() also starts the copy's own first frame request, and the copy gets its own frame
    // source. Transitions are not carried over.
    auto copy = create(duration(), _height, _width, _name, _path, start(), _animationDuration, _offset);
    copy->_copyGeometryFrom(*this);
    copy->_copyAdjustmentsFrom(*this);
    return copy;
}

std::int64_t EditGifSlice::loopTime(std::int64_t t, std::int64_t loop) {
    if (t < 0 || loop <= 0) return 0;
    // With a loop of 1000, t = 2500 gives 500, while t = 1000 stays 1000 and so falls to the last
    // frame in frameIndexOf.
    if (t > loop) return t % loop;
    return t;
}

int EditGifSlice::frameIndexAt(const QList<GifStickerFrame>& frames, std::int64_t time) {
    QList<std::int64_t> durations;
    durations.reserve(frames.size());
    for (const GifStickerFrame& frame : frames) durations.append(frame.durationMs);
    return frameIndexOf(durations, time);
}

int EditGifSlice::frameIndexOf(const QList<std::int64_t>& durationsMs, std::int64_t time) {
    if (durationsMs.isEmpty()) return -1;
    std::int64_t end = 0;
    for (int i = 0; i < durationsMs.size(); ++i) {
        // end is the time at which frame i stops showing. For durations 100, 50 and 200, time 120
        // passes the first end (100) and is below the second (150), giving index 1; time 100 also
        // gives 1 because the comparison is strict.
        end += durationsMs[i];
        if (end > time) return i;
    }
    // A time at or past the total length holds the last frame.
    return static_cast<int>(durationsMs.size()) - 1;
}

QList<GifStickerFrame> EditGifSlice::decodeGifFile(const QString& path) {
    QImageReader reader(path, "gif");
    // The file is read as GIF only; its content is not probed for another format.
    reader.setDecideFormatFromContent(false);
    QList<GifStickerFrame> frames;
    // Too large a picture is refused like a damaged file, before a frame is allocated.
    const QSize declared = reader.size();
    if (declared.isValid() && !dorv::pictureSizeWithinBound(declared.width(), declared.height())) return frames;
    while (reader.canRead()) {
        QImage image = reader.read();
        // A picture that cannot be decoded ends the reading but keeps the frames before it,
        // whereas one beyond the size bound discards them all.
        if (image.isNull()) break;
        if (!dorv::pictureSizeWithinBound(image.width(), image.height())) return {};
        // After read(), nextImageDelay tells how long the picture just read stays up. A negative
        // value, Qt's sign of an error, becomes 0 so that the running sum in frameIndexOf never
        // goes down.
        frames.append(GifStickerFrame{image.convertToFormat(QImage::Format_RGBA8888),
                                      std::max(0, reader.nextImageDelay())});
    }
    return frames;
}

GifFrameSource& EditGifSlice::_frameSource() {
    if (!_source) _source = std::make_unique<GifFrameSource>(_path);
    return *_source;
}

QCoro::Task<> EditGifSlice::open() {
    auto self = shared_from_this();
    const auto& layout = _frameSource().layout();
    _animationDuration = layout ? layout->lengthMs : 0;
    _setSize(layout ? layout->size.width() : 0, layout ? layout->size.height() : 0);
    co_return;
}

QCoro::Task<> EditGifSlice::readFrame(std::int64_t t) {
    auto self = shared_from_this();
    GifFrameSource& source = _frameSource();
    const auto& layout = source.layout();
    if (!layout) co_return;
    const int index = frameIndexOf(layout->durationsMs, loopTime(t, _animationDuration));
    // The index is -1 when the layout has no frames. An unchanged index returns before the costly
    // decode and upload.
    if (index < 0 || index == _shownFrame) co_return;
    const QImage picture = source.frame(index);
    if (picture.isNull()) co_return;
    auto texture = textureFromImage(picture);
    if (!texture) co_return;
    if (_gsItem) {
        _gsItem->setTexture(texture);
        _gsItem->setShader(QStringLiteral("rgba_crop"));
    }
    if (const auto& preview = cropPreviewItem()) {
        preview->setTexture(texture);
        preview->setShader(QStringLiteral("rgba_crop"));
    }
    texture->destroy();
    // Set only after the upload, so a picture or texture that failed above is tried again on the
    // next request.
    _shownFrame = index;
}

bool EditGifSlice::_showsAt(std::int64_t t) const {
    return contains(t) || transitionActive(leftTransition().get(), t) || transitionActive(rightTransition().get(), t);
}

QCoro::Task<> EditGifSlice::updateFrame(std::int64_t t) {
    auto self = shared_from_this();
    if (!_gsItem) co_return;
    if (_showsAt(t)) {
        // With start 5000 and offset 300, t = 5200 asks for 500. At t = 4600, inside a left
        // transition, the result is -100, which loopTime turns into 0.
        auto reading = readFrame(t - start() + _offset);
        co_await reading;
    } else {
        auto closing = closeVideoDecoder();
        co_await closing;
        _clearTextures();
    }
}

void EditGifSlice::updateGraphicsVisible(std::int64_t t) {
    EditSlice::updateGraphicsVisible(t);
    // The rule reads whether the transitions' items are visible at this moment.
    _applyTransitionRule();
}

QCoro::Task<> EditGifSlice::closeVideoDecoder() {
    // The source object itself stays, so _frameSource() hands out the same one later.
    if (_source) _source->release();
    co_return;
}

QCoro::Task<> EditGifSlice::closeDecoder() {
    auto self = shared_from_this();
    auto closing = closeVideoDecoder();
    co_await closing;
    _clearTextures();
}

// Does not go through the virtual closeVideoDecoder, so a subclass with a decoder of its own has
// to override this as well.
void EditGifSlice::closeDecoderAsync() {
    if (_source) _source->release();
    _clearTextures();
}

void EditGifSlice::_clearTextures() {
    if (_gsItem) _gsItem->setTexture(nullptr);
    // Without this reset, returning to the same frame would look like no change in readFrame and
    // the item would stay without a texture.
    _shownFrame = -1;
}

} // namespace tressel
