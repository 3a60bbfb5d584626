/*
 * Switches one grid cell between a still picture and a looping player. A change of hover stops
 * whatever plays, then starts Lottie or QMovie by the file's ending, so at most one of the two
 * exists. Each frame calls the update callback; the repaint that follows comes back through paint,
 * which picks the current picture and records the cell's size for the next Lottie frame.
 */
#include "tressel/ui/widget/resource/gif_view.h"

#include <QMovie>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <rlottie.h>

#include "tressel/ui/widget/parts/asset_image.h"

namespace tressel {

namespace {

// Where a picture of `size` fits into `rect`, centred.
QRectF fitted(QSizeF size, const QRectF& rect) {
    if (size.isEmpty()) return {};
    // A 200 x 100 picture in a 48 x 48 cell becomes 48 x 24 and starts 12 below the top.
    const QSizeF scaled = size.scaled(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2, scaled.width(),
                  scaled.height());
}

} // namespace

GifView::GifView(QString path, QString previewPath, std::function<void()> onUpdate, QObject* parent)
    : QObject(parent), _path(std::move(path)), _previewPath(std::move(previewPath)), _onUpdate(std::move(onUpdate)) {
    connect(&_lottieTimer, &QTimer::timeout, this, &GifView::_renderLottie);
}

GifView::~GifView() { _stop(); }

GifView::Player GifView::player() const {
    if (_lottie) return Player::lottie;
    if (_movie) return Player::movie;
    return Player::none;
}

void GifView::setHovered(bool hovered) {
    // Repeated reports of the same state must not restart the animation.
    if (hovered == _hovered) return;
    _hovered = hovered;
    _stop();
    if (hovered) {
        if (_path.endsWith(QStringLiteral(".json"))) {
            _startLottie();
        } else {
            _movie = new QMovie(_path, QByteArray(), this);
            _movie->setCacheMode(QMovie::CacheAll);
            connect(_movie, &QMovie::frameChanged, this, [this] {
                ++_framesShown;
                if (_onUpdate) _onUpdate();
            });
            // A GIF that asks to play only so many times still plays for as long as it is hovered.
            connect(_movie, &QMovie::finished, _movie, &QMovie::start);
            _movie->start();
        }
    }
    if (_onUpdate) _onUpdate();
}

void GifView::_startLottie() {
    _lottie = rlottie::Animation::loadFromFile(_path.toStdString(), false);
    // An animation without frames would make the modulo in _renderLottie divide by zero. Dropping
    // it leaves no player, and the still stays up.
    if (!_lottie || _lottie->totalFrame() == 0) {
        _lottie.reset();
        return;
    }
    const double rate = _lottie->frameRate() > 0 ? _lottie->frameRate() : 30;
    _lottieFrame = 0;
    _renderLottie();
    // 60 frames a second give 1000 / 60, rounded to 17 ms. The lower bound of 1 avoids a zero
    // interval, which would fire without pause.
    _lottieTimer.start(std::max(1, int(std::lround(1000.0 / rate))));
}

void GifView::_renderLottie() {
    if (!_lottie) return;
    size_t width = 0, height = 0;
    _lottie->size(width, height);
    const QSizeF natural{double(width), double(height)};
    // Before the first paint no cell size is known, so 48 x 48 stands in.
    QSize size = _renderSize.isEmpty() ? QSize(48, 48) : _renderSize;
    if (!natural.isEmpty()) size = natural.scaled(size, Qt::KeepAspectRatio).toSize();
    // Rounding can flatten a very wide animation: 1000 x 5 fitted into 48 x 48 is 0.24 high, which
    // becomes 0.
    if (size.isEmpty()) return;
    if (_lottieCanvas.size() != size) _lottieCanvas = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels and a reused one still holds the last frame.
    _lottieCanvas.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(_lottieCanvas.bits()), size_t(size.width()),
                             size_t(size.height()), size_t(_lottieCanvas.bytesPerLine()));
    _lottie->renderSync(_lottieFrame, surface);
    _lottieFrame = (_lottieFrame + 1) % _lottie->totalFrame();
    ++_framesShown;
    if (_onUpdate) _onUpdate();
}

void GifView::_stop() {
    _lottieTimer.stop();
    _lottie.reset();
    _lottieCanvas = QImage();
    if (_movie) {
        _movie->stop();
        delete _movie;
        _movie = nullptr;
    }
    _framesShown = 0;
}

QPixmap GifView::still() {
    if (!_stillLoaded) {
        // Set before loading, so an unreadable preview is tried once and not at every paint.
        _stillLoaded = true;
        _still.load(_previewPath);
        if (_still.isNull()) _still = assetPixmap(QStringLiteral("assets/images/resource/thumbnail_none.png"));
    }
    return _still;
}

QPixmap GifView::currentPicture() {
    if (_lottie && !_lottieCanvas.isNull()) return QPixmap::fromImage(_lottieCanvas);
    if (_movie) {
        const QPixmap frame = _movie->currentPixmap();
        if (!frame.isNull()) return frame;
    }
    return still();
}

void GifView::paint(QPainter& painter, const QRectF& rect) {
    // Takes effect at the next Lottie frame; until then the present canvas is scaled to the new
    // cell.
    _renderSize = rect.size().toSize();
    const QPixmap picture = currentPicture();
    if (picture.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(fitted(picture.size(), rect), picture, QRectF(picture.rect()));
}

} // namespace tressel
