/*
 * Paints one timeline slice: body, thumbnail, waveform, name and transition marks, placed by a
 * layout that is computed whenever the paint data change. paint first decides whether a waveform
 * is to be drawn; without one it tries _paintSprite, which replays a kept image of the slice, and
 * otherwise draws the parts with _paintDirect. The thumbnail manager and the waveform state
 * manager report new content, which becomes a repaint request for the slice's rectangle. While
 * _quiet is set, signals of the state manager cause no request, so that registering during a paint
 * does not lead to another paint.
 */
#include "tressel/ui/widget/track/edit_slice_painter.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

namespace {

const QColor kMarkFill(255, 0, 0, 204);

// Built at the first call and then shared by the painters, so the font is not made anew at each
// paint.
const QFont& nameFont() {
    static const QFont font = style::uiFont(slice_view::kNamePixelSize, QFont::Medium);
    return font;
}

const QFont& missingFont() {
    static const QFont font = style::uiFont(slice_view::kMissingPixelSize, QFont::Medium);
    return font;
}

// The top and bottom borders are drawn for every mark, the side borders only where the layout asks
// for them. The borders go over the fill, inside the mark's rectangle.
void paintMark(QPainter& painter, const MarkLayout& mark) {
    const QRectF& r = mark.rect;
    const double b = slice_view::kMarkBorder;
    painter.fillRect(r, kMarkFill);
    painter.fillRect(QRectF(r.left(), r.top(), r.width(), b), Qt::white);
    painter.fillRect(QRectF(r.left(), r.bottom() - b, r.width(), b), Qt::white);
    if (mark.leftBorder) painter.fillRect(QRectF(r.left(), r.top(), b, r.height()), Qt::white);
    if (mark.rightBorder) painter.fillRect(QRectF(r.right() - b, r.top(), b, r.height()), Qt::white);
}

// `image` cut to what was drawn on it, as an opaque image when all of that is opaque (the
// usual case: the body covers it), which the device takes by copying rows instead of blending
// every pixel; `at` is moved to the cut's corner. Left whole where anything is translucent.
QImage opaqueCut(const QImage& image, QPoint& at) {
    // The bounds start inverted, so the first pixel that is not fully transparent sets all four.
    // If right is still -1 after the scan, nothing was drawn and the image is returned whole.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return image;
    const QRect drawn(QPoint(left, top), QPoint(right, bottom));
    // One translucent pixel inside the bounds, such as a gap between drawn parts, is enough to
    // keep the whole image with its alpha, and at then stays unchanged.
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            if (qAlpha(line[x]) != 255) return image;
    }
    at = drawn.topLeft();
    // Opaque premultiplied pixels are the same words as RGB32 ones.
    QImage cut = image.copy(drawn);
    cut.reinterpretAsFormat(QImage::Format_RGB32);
    return cut;
}

} // namespace

// The visibility flag is taken from the viewport and handed to the extraction before the audio is
// registered, because _loadAudio does nothing while waveforms are hidden. The state manager is the
// context object of the viewport connection, so that connection cannot outlive it. The layout is
// computed here once, so that paint has one from the start.
EditSlicePainter::EditSlicePainter(SlicePaintData paintData, double pixelsPerSecond,
                                   std::function<void(QRectF)> repaint, const TrackViewportModel* viewport)
    : _paintData(std::move(paintData)), _pixelsPerSecond(pixelsPerSecond), _repaint(std::move(repaint)),
      _thumbnailManager(std::make_unique<VideoThumbnailManager>()),
      _stateManager(std::make_unique<WaveformStateManager>()), _viewport(viewport) {
    if (_viewport) {
        _waveformVisible = _viewport->showWaveform();
        WaveformExtractionSingleton::instance().setShowwWaveform(_waveformVisible);
        _viewportConnection =
            QObject::connect(_viewport, &TrackViewportModel::changed, _stateManager.get(), [this] { _onSwitchWaveform(); });
    }
    QObject::connect(_stateManager.get(), &WaveformStateManager::changed, [this] {
        // Registering from a paint, a rebuild or a viewport notice must not ask for another
        // paint: those are followed by one already.
        if (!_quiet) _repaintSlice();
    });
    QObject::connect(_thumbnailManager.get(), &VideoThumbnailManager::changed, [this] { _repaintSlice(); });
    _layout = sliceViewLayout(_paintData, _paintData.rect.width(), _paintData.rect.height());
    _loadThumbnail();
    _loadAudioQuietly();
}

// The viewport is disconnected first, so that no notice can make a manager register again after it
// was disposed.
EditSlicePainter::~EditSlicePainter() {
    QObject::disconnect(_viewportConnection);
    _thumbnailManager->dispose();
    _stateManager->dispose();
}

void EditSlicePainter::_repaintSlice() const {
    if (_repaint) _repaint(_paintData.rect);
}

// Runs at every changed signal of the viewport model, whatever changed there. It asks for no
// repaint itself.
void EditSlicePainter::_onSwitchWaveform() {
    if (!_viewport) return;
    _waveformVisible = _viewport->showWaveform();
    _loadAudioQuietly();
}

void EditSlicePainter::_loadAudioQuietly() const {
    // The earlier value is put back instead of false, so a quiet call inside another leaves the
    // outer one quiet.
    const bool was = _quiet;
    _quiet = true;
    _loadAudio();
    _quiet = was;
}

// Registers for news only while a waveform can be shown and its values are still incomplete; a
// slice without media info or path has nothing to wait for.
void EditSlicePainter::_loadAudio() const {
    if (!_paintData.mediaInfo || !_paintData.path || !_waveformVisible) return;
    const auto data = WaveformExtractionSingleton::instance().find(*_paintData.path);
    if (!data || !data->isComplete) _stateManager->loadAudio(*_paintData.path);
}

// Looks the data up at each paint, so that a placeholder stored after registration is found. While
// the values are incomplete, a manager that is finished registers again, quietly because this runs
// inside a paint. Without data the painter still gets made and draws its flat line.
std::optional<WaveformPainter> EditSlicePainter::_buildWaveform() const {
    std::shared_ptr<WaveformData> data;
    if (_paintData.path) {
        data = WaveformExtractionSingleton::instance().find(*_paintData.path);
        if ((!data || !data->isComplete) && _stateManager->state() == WaveformState::finished) _loadAudioQuietly();
    }
    if (!_waveformVisible) return std::nullopt;
    // Worked out before data is moved into the painter, after which the pointer is null.
    const bool complete = data && data->isComplete;
    return WaveformPainter(std::move(data), _paintData.sourceOffset, _paintData.duration, _pixelsPerSecond, complete);
}

// The layout has to be rebuilt together with the data, as painting combines both. The kept sprite
// needs no reset here, because _paintSprite compares the values it was made from.
void EditSlicePainter::setPaintData(SlicePaintData paintData, double pixelsPerSecond) {
    _paintData = std::move(paintData);
    _pixelsPerSecond = pixelsPerSecond;
    _layout = sliceViewLayout(_paintData, _paintData.rect.width(), _paintData.rect.height());
    _loadThumbnail();
}

void EditSlicePainter::_loadThumbnail() {
    const SlicePaintData& d = _paintData;
    if (d.paintType != PaintType::video || !d.isExists || !d.path) return;
    // A dropped video shows its material's picture without asking the host.
    if (VideoThumbnailManager::imageCache.contains(*d.path)) return;
    // Each path is asked for once; the shared reader keeps what it answered.
    if (_thumbnailManager->path() == *d.path) return;
    detach([manager = _thumbnailManager.get(), path = *d.path] { return manager->loadThumbnail(path); },
           "loadThumbnail");
}

// For a video the shared cache comes first. The manager's own image counts only while its path is
// still the slice's path; otherwise a slice that changed its source would show the picture of the
// earlier one.
QImage EditSlicePainter::thumbnail() const {
    switch (_paintData.paintType) {
    case PaintType::image: return _paintData.image ? *_paintData.image : QImage();
    case PaintType::video: {
        if (!_paintData.path) return {};
        if (auto hit = VideoThumbnailManager::imageCache.constFind(*_paintData.path);
            hit != VideoThumbnailManager::imageCache.constEnd())
            return *hit;
        return _thumbnailManager->path() == *_paintData.path ? _thumbnailManager->image() : QImage();
    }
    default: return {};
    }
}

// Scaling is smooth and therefore slow, so results are kept by source image and height.
// QImage::cacheKey changes when an image's content is altered, so an altered picture is scaled
// afresh.
QImage EditSlicePainter::scaledThumbnail(const QImage& image, int height) {
    if (image.isNull() || height <= 0 || image.height() <= 0) return {};
    using Key = std::pair<qint64, int>;
    // Kilobytes of scaled pictures kept: enough for a few hundred distinct thumbnails.
    static QCache<Key, QImage> cache(64 * 1024);
    const Key key(image.cacheKey(), height);
    if (const QImage* hit = cache.object(key)) return *hit;
    auto* scaled = new QImage(image.scaledToHeight(height, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Copied before the insert: QCache takes ownership and deletes the object at once if its cost
    // exceeds the limit. The copy shares the pixels and is cheap.
    const QImage result = *scaled;
    // The cost is in kilobytes, at least 1: a picture of 96 x 54 pixels takes 20736 bytes and
    // costs 20.
    cache.insert(key, scaled, std::max<qsizetype>(1, scaled->sizeInBytes() / 1024));
    return result;
}

// Keeps one laid-out line and redoes the elision and the layout only when the text or the width
// differs.
const QStaticText& EditSlicePainter::_line(const QString& text, const QFont& font, double width) const {
    if (_text.source != text || _text.width != width) {
        _text.source = text;
        _text.width = width;
        const QString cut = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
        _text.line = QStaticText(cut);
        // Without this QStaticText guesses the format, and a name such as <b>x</b> would be drawn
        // as markup.
        _text.line.setTextFormat(Qt::PlainText);
        _text.line.prepare(QTransform(), font);
    }
    return _text.line;
}

// The text that this slice will draw, empty when it draws none. _paintSprite compares it, so a
// change of the translated missing text also renews the sprite.
QString EditSlicePainter::_shownText() const {
    if (!_paintData.isExists) {
        if (!_layout.showsMissing) return {};
        const S* s = S::maybeOf();
        return s ? s->fileMiss() : QString();
    }
    return _layout.textRect.isEmpty() ? QString() : _paintData.name;
}

void EditSlicePainter::paint(QPainter& painter) const {
    std::optional<WaveformPainter> waveform;
    if (_paintData.isExists && _layout.waveformLayer) waveform = _buildWaveform();
    // A waveform's values change while its source is read: such a slice is drawn anew each time.
    _sprite.used = !waveform && _paintSprite(painter);
    if (!_sprite.used) _paintDirect(painter, _paintData.rect.topLeft(), waveform);
}

// Works over successive paints of an unchanged slice: the first records its values and answers
// false, the second renders the image and draws it, and later ones only draw it. Each change
// starts this again.
bool EditSlicePainter::_paintSprite(QPainter& painter) const {
    // Only where drawing the kept image gives the very pixels the slice's own drawing would.
    const QTransform device = painter.deviceTransform();
    // Scaling, rotation or a shift by part of a pixel would resample the kept image.
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
        device.dy() != std::floor(device.dy()))
        return false;
    // These settings would apply differently to one finished image than to the separate parts.
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.testRenderHint(QPainter::Antialiasing))
        return false;
    // Only a raster image in one of these two formats is accepted as the target; painters on other
    // devices draw directly.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image) return false;
    const QImage::Format format = static_cast<const QImage*>(target)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    if (_layout.bodyColor.alpha() != 255) return false;
    const QRectF& rect = _paintData.rect;
    const QPointF at = device.map(rect.topLeft());
    // The negated comparisons also turn away a width or height that is not a number. The upper
    // limit bounds the memory of one sprite.
    if (at.x() < 0 || at.y() < 0 || !(rect.width() > 0) || !(rect.height() > 0) || rect.width() > kMaxSpriteWidth ||
        rect.height() > kMaxSpriteWidth)
        return false;
    // A corner at x = 10.4 splits into pixel 10 and fraction 0.4. Only the fraction affects how
    // edges fall on pixels, so a slice scrolled by whole pixels can reuse its sprite.
    const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF fraction = at - QPointF(pixel);

    const QString text = _shownText();
    // A picture without a box to show it in is not drawn, so it must not invalidate the sprite
    // either; its key is then 0.
    const QImage shownThumbnail = _layout.thumbBox.isEmpty() ? QImage() : thumbnail();
    const qint64 thumbnailKey = shownThumbnail.isNull() ? 0 : shownThumbnail.cacheKey();
    _Sprite& sprite = _sprite;
    auto sameMarks = [&] {
        const std::vector<TransitionRect>& marks = _paintData.transitionRects;
        if (marks.size() != sprite.marks.size()) return false;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i].rect != sprite.marks[i].rect || marks[i].alignment != sprite.marks[i].alignment ||
                marks[i].isOneSided != sprite.marks[i].isOneSided)
                return false;
        return true;
    };
    // Exact comparisons: the image holds for these very values.
    const bool same = sprite.seen && sprite.fraction.x() == fraction.x() &&
                      sprite.fraction.y() == fraction.y() && sprite.size.width() == rect.width() &&
                      sprite.size.height() == rect.height() && sprite.color == _layout.bodyColor &&
                      sprite.isExists == _paintData.isExists && sprite.paintType == _paintData.paintType &&
                      sprite.thumbWidth == _paintData.thumbWidth && sprite.thumbHeight == _paintData.thumbHeight &&
                      sprite.hasPath == _paintData.path.has_value() && sprite.thumbnailKey == thumbnailKey &&
                      sprite.text == text && sameMarks();
    if (!same) {
        // Something changed: drawn straight this time, as a zoom or a drag changes it at every
        // frame; the image is made when the next paint finds the slice as it is now.
        sprite.image = QImage();
        sprite.seen = true;
        sprite.fraction = fraction;
        sprite.size = rect.size();
        sprite.color = _layout.bodyColor;
        sprite.isExists = _paintData.isExists;
        sprite.paintType = _paintData.paintType;
        sprite.thumbWidth = _paintData.thumbWidth;
        sprite.thumbHeight = _paintData.thumbHeight;
        sprite.hasPath = _paintData.path.has_value();
        sprite.thumbnailKey = thumbnailKey;
        sprite.text = text;
        sprite.marks = _paintData.transitionRects;
        return false;
    }
    if (sprite.image.isNull()) {
        // Transparent around the body, so that only what the slice draws reaches the device.
        QImage image(int(std::ceil(fraction.x() + rect.width())) + 1, int(std::ceil(fraction.y() + rect.height())) + 1,
                     QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and opaqueCut relies on untouched ones having alpha
        // 0.
        image.fill(Qt::transparent);
        QPainter drawing(&image);
        // The same hints as the target's, so that text and pictures come out as in direct drawing.
        drawing.setRenderHints(painter.renderHints());
        // Drawn at the fraction instead of at 0, which keeps the edges on the same pixels as on
        // the device.
        _paintDirect(drawing, fraction, std::nullopt);
        drawing.end();
        // opaqueCut moves this only when it cuts, so a corner left from an earlier image has to be
        // reset.
        sprite.at = QPoint(0, 0);
        sprite.image = opaqueCut(image, sprite.at);
    }
    // The painter adds its own shift again, so it is subtracted here: with pixel 110, corner 0 and
    // a shift of 100, the image is drawn at 10 and lands on 110.
    painter.drawImage(QPointF(pixel.x() + sprite.at.x() - device.dx(), pixel.y() + sprite.at.y() - device.dy()),
                      sprite.image);
    return true;
}

// Draws from back to front with the slice's corner as origin, so the layout's rectangles need no
// offset. The transform is restored on both ways out, but the font and pen of the last text stay
// set on the painter.
void EditSlicePainter::_paintDirect(QPainter& painter, QPointF origin,
                                    const std::optional<WaveformPainter>& waveform) const {
    const SliceViewLayout& layout = _layout;
    const QTransform before = painter.worldTransform();
    painter.translate(origin);
    painter.fillRect(layout.body, layout.bodyColor);

    auto drawLine = [&](const QString& text, const QFont& font) {
        const QStaticText& line = _line(text, font, layout.textRect.width());
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawStaticText(
            QPointF(layout.textRect.left(), layout.textRect.center().y() - line.size().height() / 2), line);
    };

    // A slice whose file is missing shows its body and at most the missing text: no thumbnail,
    // waveform or marks.
    if (!_paintData.isExists) {
        if (layout.showsMissing) drawLine(_shownText(), missingFont());
        painter.setWorldTransform(before);
        return;
    }
    if (!layout.thumbBox.isEmpty()) {
        const QImage scaled = scaledThumbnail(thumbnail(), _paintData.thumbHeight);
        if (!scaled.isNull()) {
            // The picture starts 4 px into its box and is cut at the box's right side.
            const QRectF& box = layout.thumbBox;
            // With a box 60 px wide and the picture starting at 4, a picture of 96 px shows its
            // left 56 px, unscaled.
            const double shown = std::min<double>(scaled.width(), box.width() - layout.thumbImageLeft);
            painter.drawImage(QPointF(box.left() + layout.thumbImageLeft, box.top()), scaled,
                              QRectF(0, 0, shown, std::min<double>(scaled.height(), box.height())));
        }
    }
    // The waveform layer of video and audio slices lies between the thumbnail and the name.
    if (layout.waveformLayer && waveform) {
        painter.save();
        // Intersecting keeps the clip that the caller had set; save and restore remove the added
        // one before the name and marks are drawn.
        painter.setClipRect(layout.body, Qt::IntersectClip);
        waveform->paint(painter, layout.body.size());
        painter.restore();
    }
    if (!layout.textRect.isEmpty()) drawLine(_paintData.name, nameFont());
    // Marks come last and so lie over the name and the waveform.
    for (const MarkLayout& mark : layout.marks) paintMark(painter, mark);
    painter.setWorldTransform(before);
}

} // namespace tressel
