#pragma once
// GifView: what one cell of the sticker grid shows, painted by the grid (no widget of its own).
//
// At rest it shows the sticker's still preview (thumbnail_none when that cannot be read). While
// hovered it plays the sticker in a loop: a ".json" file through our Lottie player (rlottie,
// drawn frame by frame on a timer at the animation's frame rate, at the size the cell gives
// it), any other file through QMovie, whose frames are read as they come (the still stands in
// until the first one). Leaving stops the player and frees it. Each new frame asks the grid
// to repaint this cell alone (`onUpdate`). UI thread only.
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QMovie;

namespace rlottie {
class Animation;
}

namespace tressel {

class GifView : public QObject {
    Q_OBJECT
public:
    enum class Player { none, lottie, movie };

    GifView(QString path, QString previewPath, std::function<void()> onUpdate, QObject* parent = nullptr);
    ~GifView() override;

    const QString& path() const { return _path; }
    bool hovered() const { return _hovered; }
    void setHovered(bool hovered);
    Player player() const;
    // How many frames the player drew or read since it started.
    int framesShown() const { return _framesShown; }

    // The still preview at its own size (thumbnail_none when unreadable).
    QPixmap still();
    // What the view shows now: the still, or the player's current frame.
    QPixmap currentPicture();
    // Paints the current picture scaled to fit `rect`, centred.
    void paint(QPainter& painter, const QRectF& rect);

private:
    void _startLottie();
    void _renderLottie();
    void _stop();

    QString _path;
    QString _previewPath;
    std::function<void()> _onUpdate;
    bool _hovered = false;
    bool _stillLoaded = false;
    QPixmap _still;
    QSize _renderSize;
    std::unique_ptr<rlottie::Animation> _lottie;
    QTimer _lottieTimer;
    size_t _lottieFrame = 0;
    QImage _lottieCanvas;
    QMovie* _movie = nullptr;
    int _framesShown = 0;
};

} // namespace tressel
