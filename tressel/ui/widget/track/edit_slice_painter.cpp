#include "tressel/ui/widget/track/edit_slice_painter.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

namespace {

const QColor kMarkFill(255, 0, 0, 204);

const QFont& nameFont() {
    static const QFont font = style::uiFont(slice_view::kNamePixelSize, QFont::Medium);
    return font;
}

const QFont& missingFont() {
    static const QFont font = style::uiFont(slice_view::kMissingPixelSize, QFont::Medium);
    return font;
}

void paintMark(QPainter& painter, const MarkLayout& mark) {
    const QRectF& r = mark.rect;
    const double b = slice_view::kMarkBorder;
    painter.fillRect(r, kMarkFill);
    painter.fillRect(QRectF(r.left(), r.top(), r.width(), b), Qt::white);
    painter.fillRect(QRectF(r.left(), r.bottom() - b, r.width(), b), Qt::white);
    if (mark.leftBorder) painter.fillRect(QRectF(r.left(), r.top(), b, r.height()), Qt::white);
    if (mark.rightBorder) painter.fillRect(QRectF(r.right() - b, r.top(), b, r.height()), Qt::white);
}

} // namespace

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
    _loadThumbnail();
    _loadAudioQuietly();
}

EditSlicePainter::~EditSlicePainter() {
    QObject::disconnect(_viewportConnection);
    _thumbnailManager->dispose();
    _stateManager->dispose();
}

void EditSlicePainter::_repaintSlice() const {
    if (_repaint) _repaint(_paintData.rect);
}

void EditSlicePainter::_onSwitchWaveform() {
    if (!_viewport) return;
    _waveformVisible = _viewport->showWaveform();
    _loadAudioQuietly();
}

void EditSlicePainter::_loadAudioQuietly() const {
    const bool was = _quiet;
    _quiet = true;
    _loadAudio();
    _quiet = was;
}

void EditSlicePainter::_loadAudio() const {
    if (!_paintData.mediaInfo || !_paintData.path || !_waveformVisible) return;
    const auto data = WaveformExtractionSingleton::instance().find(*_paintData.path);
    if (!data || !data->isComplete) _stateManager->loadAudio(*_paintData.path);
}

std::optional<WaveformPainter> EditSlicePainter::_buildWaveform() const {
    std::shared_ptr<WaveformData> data;
    if (_paintData.path) {
        data = WaveformExtractionSingleton::instance().find(*_paintData.path);
        if ((!data || !data->isComplete) && _stateManager->state() == WaveformState::finished) _loadAudioQuietly();
    }
    if (!_waveformVisible) return std::nullopt;
    const bool complete = data && data->isComplete;
    return WaveformPainter(std::move(data), _paintData.sourceOffset, _paintData.duration, _pixelsPerSecond, complete);
}

void EditSlicePainter::setPaintData(SlicePaintData paintData, double pixelsPerSecond) {
    _paintData = std::move(paintData);
    _pixelsPerSecond = pixelsPerSecond;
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

QImage EditSlicePainter::scaledThumbnail(const QImage& image, int height) {
    if (image.isNull() || height <= 0 || image.height() <= 0) return {};
    using Key = std::pair<qint64, int>;
    // Kilobytes of scaled pictures kept: enough for a few hundred distinct thumbnails.
    static QCache<Key, QImage> cache(64 * 1024);
    const Key key(image.cacheKey(), height);
    if (const QImage* hit = cache.object(key)) return *hit;
    auto* scaled = new QImage(image.scaledToHeight(height, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QImage result = *scaled;
    cache.insert(key, scaled, std::max<qsizetype>(1, scaled->sizeInBytes() / 1024));
    return result;
}

const QStaticText& EditSlicePainter::_line(const QString& text, const QFont& font, double width) const {
    if (_text.source != text || _text.width != width) {
        _text.source = text;
        _text.width = width;
        const QString cut = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
        _text.line = QStaticText(cut);
        _text.line.setTextFormat(Qt::PlainText);
        _text.line.prepare(QTransform(), font);
    }
    return _text.line;
}

void EditSlicePainter::paint(QPainter& painter) const {
    const QPointF origin = _paintData.rect.topLeft();
    const SliceViewLayout layout = sliceViewLayout(_paintData, _paintData.rect.width(), _paintData.rect.height());
    painter.translate(origin);
    painter.fillRect(layout.body, layout.bodyColor);

    auto drawLine = [&](const QString& text, const QFont& font) {
        const QStaticText& line = _line(text, font, layout.textRect.width());
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawStaticText(
            QPointF(layout.textRect.left(), layout.textRect.center().y() - line.size().height() / 2), line);
    };

    if (!_paintData.isExists) {
        if (layout.showsMissing) {
            const S* s = S::maybeOf();
            drawLine(s ? s->fileMiss() : QString(), missingFont());
        }
        painter.translate(-origin);
        return;
    }
    if (!layout.thumbBox.isEmpty()) {
        const QImage scaled = scaledThumbnail(thumbnail(), _paintData.thumbHeight);
        if (!scaled.isNull()) {
            // The picture starts 4 px into its box and is cut at the box's right side.
            const QRectF& box = layout.thumbBox;
            const double shown = std::min<double>(scaled.width(), box.width() - layout.thumbImageLeft);
            painter.drawImage(QPointF(box.left() + layout.thumbImageLeft, box.top()), scaled,
                              QRectF(0, 0, shown, std::min<double>(scaled.height(), box.height())));
        }
    }
    // The waveform layer of video and audio slices lies between the thumbnail and the name.
    if (layout.waveformLayer) {
        const std::optional<WaveformPainter> waveform = _buildWaveform();
        if (waveform) {
            painter.save();
            painter.setClipRect(layout.body, Qt::IntersectClip);
            waveform->paint(painter, layout.body.size());
            painter.restore();
        }
    }
    if (!layout.textRect.isEmpty()) drawLine(_paintData.name, nameFont());
    for (const MarkLayout& mark : layout.marks) paintMark(painter, mark);
    painter.translate(-origin);
}

} // namespace tressel
