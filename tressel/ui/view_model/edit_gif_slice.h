#pragma once
// EditGifSlice: an animated sticker from a GIF file, on an image track; also the base of the
// Lottie sticker (EditSvgSlice).
//
// A sticker shows animation time t - start + offset for play time t, inside the slice and
// inside the transitions at its edges, looping over animationDuration. A loop of length 0 (a
// sticker read from a project file before open() has learnt its length) shows the first frame.
// The GIF's frames are decoded as they are shown (GifFrameSource, a bounded cache of its own per
// slice), so a long animation costs memory for a few frames only and opens in the time of its
// layout; a frame is uploaded only when the frame to show changes, and the decoder is let go when
// the play position leaves the slice.
//
// Built with create(), which asks for the first frame once the object is complete (so a Lottie
// sticker's first request reaches its own decoder). A frame request keeps the slice alive while
// it runs. Owner thread only.
#include <QImage>
#include <QList>
#include <QString>
#include <memory>

#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/gif_frame_source.h"

namespace tressel {

// One decoded frame of a GIF and how long it shows.
struct GifStickerFrame {
    QImage image; // RGBA8888
    std::int64_t durationMs = 0;
};

class EditGifSlice : public EditGraphicsSlice {
protected:
    struct Token {};

public:
    static std::shared_ptr<EditGifSlice> create(std::int64_t duration, std::int64_t height, std::int64_t width,
                                                QString name, QString path, std::int64_t start,
                                                std::int64_t animationDuration, std::int64_t offset = 0);
    EditGifSlice(Token, std::int64_t duration, std::int64_t height, std::int64_t width, QString name, QString path,
                 std::int64_t start, std::int64_t animationDuration, std::int64_t offset);
    ~EditGifSlice() override;

    const QString& path() const { return _path; }
    std::int64_t animationDuration() const { return _animationDuration; }
    std::int64_t width() const { return _width; }
    std::int64_t height() const { return _height; }

    EditSliceType type() const override { return EditSliceType::image; }
    QSizeF originSize() const override { return QSizeF(double(_width), double(_height)); }
    bool isExists() const override { return _animationDuration >= 1 && _width >= 1 && _height >= 1; }
    std::shared_ptr<EditSlice> copy() const override;
    std::int64_t offset() const override { return _offset; }
    void setOffset(std::int64_t offset) override { _offset = offset; }
    QString name() const override { return _name; }
    void setName(const QString& name) override { _name = name; }

    // Learns the animation's length and size from the file (all 0 when it cannot be read).
    virtual QCoro::Task<> open();
    // Puts the frame of animation time t on the item (and on the crop preview item).
    virtual QCoro::Task<> readFrame(std::int64_t t);
    QCoro::Task<> updateFrame(std::int64_t t) override;
    void updateGraphicsVisible(std::int64_t t) override;
    // Releases what decodes the frames, waiting for it.
    virtual QCoro::Task<> closeVideoDecoder();
    QCoro::Task<> closeDecoder() override;
    void closeDecoderAsync() override;

    // Animation time t brought into one loop of `loop` ms: negative times show the start, a
    // time past the loop's end wraps (its end itself stays), and a loop of 0 shows the start.
    static std::int64_t loopTime(std::int64_t t, std::int64_t loop);
    // The index of the frame shown at `time` ms within one loop of frames.
    static int frameIndexAt(const QList<GifStickerFrame>& frames, std::int64_t time);
    static int frameIndexOf(const QList<std::int64_t>& durationsMs, std::int64_t time);
    // All frames of a GIF file at once, in order; empty when it cannot be read or its pictures
    // are beyond the bound of picture_bound.h. For small files only: a slice decodes its frames
    // as they are shown.
    static QList<GifStickerFrame> decodeGifFile(const QString& path);
    // What decodes this slice's frames; absent until the first frame or open().
    GifFrameSource* frameSource() const { return _source.get(); }
    // The frame last put on the item, -1 for none.
    int shownFrame() const { return _shownFrame; }

protected:
    // Whether t lies inside the slice or inside an active transition at its edges.
    bool _showsAt(std::int64_t t) const;
    void _clearTextures();
    void _resetGsItem();
    void _setSize(std::int64_t width, std::int64_t height);
    void _setAnimationDuration(std::int64_t duration) { _animationDuration = duration; }
    // Starts the first frame request of a new slice.
    static void _startFirstFrame(const std::shared_ptr<EditGifSlice>& slice);

private:
    QString _path;
    QString _name;
    std::int64_t _offset = 0;
    std::int64_t _animationDuration = 0;
    std::int64_t _width = 0;
    std::int64_t _height = 0;
    GifFrameSource& _frameSource();

    std::unique_ptr<GifFrameSource> _source;
    int _shownFrame = -1;
};

using EditGifSlicePtr = std::shared_ptr<EditGifSlice>;

} // namespace tressel
