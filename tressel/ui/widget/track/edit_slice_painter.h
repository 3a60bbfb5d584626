#pragma once
// EditSlicePainter: the view of one visible slice of the timeline.
//
// Not a widget: the timeline's layers keep one painter per visible slice, hand it the slice's
// paint record at every rebuild and let it draw at the record's rectangle. A present slice
// shows its body in its colour, its content by kind (a video's thumbnail, an image, the name)
// and the marks of its transitions; a missing one a grey body with the missing-file notice.
//
// A video's thumbnail is the dropped material's picture from VideoThumbnailManager::imageCache
// when there is one, otherwise the painter's own manager reads it through the shared reader
// and asks for a repaint when it arrives. Texts and scaled pictures are kept between paints.
//
// A slice without a waveform on screen keeps its whole picture (body, thumbnail, name, marks)
// as an image of its own, drawn at its place in the device's pixels: a frame that rebuilds the
// layers without changing a slice costs one blit of it, not its fills, texts and pictures. A
// slice whose look changed (colour, size, name, thumbnail, marks, or where it falls between two
// device pixels) is drawn straight, and its image is made at the next paint that finds it the
// same, so a zoom or a drag, which change slices at every frame, pays nothing for images. The image is made exactly as the slice would be
// drawn straight onto the device, so the picture does not change; the painter draws straight
// wherever that could not hold (a scaled or fractional device transform, a slice that starts
// left of or above the device, a body with transparency, a device that is not a 32-bit image,
// a slice wider than kMaxSpriteWidth).
//
// Video and audio slices draw their source's waveform (WaveformPainter) while the viewport's
// waveform switch is on. The painter's WaveformStateManager registers the slice for news of its
// source; each notice repaints the slice's rectangle only. A paint that registers again (the
// data are still incomplete) asks for no repaint, else an unfinished waveform would repaint at
// every frame.
//
// User-interface thread only.
#include <QImage>
#include <QStaticText>
#include <functional>
#include <memory>

#include "tressel/ui/widget/track/audio_waveforms/waveform_painter.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_state_manager.h"
#include "tressel/ui/widget/track/slice_paint_data.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"

class QPainter;

namespace tressel {

class TrackViewportModel;

class EditSlicePainter {
public:
    // `repaint` is called with the slice's rectangle when its picture or waveform values arrive;
    // `viewport` (may be null: no waveforms) gives the waveform switch.
    EditSlicePainter(SlicePaintData paintData, double pixelsPerSecond, std::function<void(QRectF)> repaint,
                     const TrackViewportModel* viewport = nullptr);
    ~EditSlicePainter();
    EditSlicePainter(const EditSlicePainter&) = delete;
    EditSlicePainter& operator=(const EditSlicePainter&) = delete;

    // The record of the next rebuild; a video of another path loads that path's thumbnail.
    void setPaintData(SlicePaintData paintData, double pixelsPerSecond);

    const SlicePaintData& paintData() const { return _paintData; }
    const std::optional<MediaInfo>& mediaInfo() const { return _paintData.mediaInfo; }
    double width() const { return _paintData.rect.width(); }
    double height() const { return _paintData.rect.height(); }
    double pixelsPerSecond() const { return _pixelsPerSecond; }
    const VideoThumbnailManager& thumbnailManager() const { return *_thumbnailManager; }
    const WaveformStateManager& stateManager() const { return *_stateManager; }
    bool waveformVisible() const { return _waveformVisible; }
    // The waveform layer as the next paint draws it; none while waveforms are off.
    std::optional<WaveformPainter> _buildWaveform() const;
    // The picture the thumbnail box shows now, null for none.
    QImage thumbnail() const;

    // Draws the slice with its top-left at the record's rectangle.
    void paint(QPainter& painter) const;

    // `image` at `height` px, scaled once per picture and height for every view that shows it.
    static QImage scaledThumbnail(const QImage& image, int height);

    // The widest slice, in device pixels, that keeps its picture as an image.
    static constexpr int kMaxSpriteWidth = 4096;
    // Whether the last paint drew the slice from its kept image; for the view's tests.
    bool paintedFromSprite() const { return _sprite.used; }

private:
    // One line of `text`, cut with an ellipsis to `width`, laid out once until either changes.
    struct _TextLine {
        QString source;
        double width = -1;
        QStaticText line;
    };

    // The slice's picture kept in device pixels, and what it shows.
    struct _Sprite {
        QImage image;
        QPoint at; // where `image` starts from the slice's first device pixel
        QPointF fraction; // where the slice's origin falls inside its first device pixel
        QColor color;
        QSizeF size;
        QString text;
        qint64 thumbnailKey = 0;
        int thumbWidth = 0;
        int thumbHeight = 0;
        PaintType paintType = PaintType::unknow;
        bool isExists = true;
        bool hasPath = false;
        std::vector<TransitionRect> marks;
        bool seen = false; // the fields above hold what the last paint showed
        bool used = false;
    };

    void _paintDirect(QPainter& painter, QPointF origin, const std::optional<WaveformPainter>& waveform) const;
    bool _paintSprite(QPainter& painter) const;
    // The text the slice shows: its name, or the missing-file notice.
    QString _shownText() const;
    void _loadThumbnail();
    void _loadAudio() const;
    void _loadAudioQuietly() const;
    void _onSwitchWaveform();
    void _repaintSlice() const;
    const QStaticText& _line(const QString& text, const QFont& font, double width) const;

    SlicePaintData _paintData;
    double _pixelsPerSecond = 0;
    std::function<void(QRectF)> _repaint;
    std::unique_ptr<VideoThumbnailManager> _thumbnailManager;
    std::unique_ptr<WaveformStateManager> _stateManager;
    const TrackViewportModel* _viewport = nullptr;
    QMetaObject::Connection _viewportConnection;
    bool _waveformVisible = false;
    mutable bool _quiet = false;
    mutable _TextLine _text;
    SliceViewLayout _layout;
    mutable _Sprite _sprite;
};

} // namespace tressel
