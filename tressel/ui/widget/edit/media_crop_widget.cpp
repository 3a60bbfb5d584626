/*
 * Shows the source picture of the edited slice with a crop rectangle over it, and the choice
 * between keeping the aspect ratio and filling. _updateSliceInfo builds a scene with one preview
 * item, hands the item to the slice and creates the CropGesture; _placeBox fits the box to the
 * scene's shape, and the box's resize passes the new size to the gesture and to resetGsView, which
 * connects scene and texture. The overlay forwards the pointer to the gesture and paints what it
 * reports. On a change of slice, _releaseSource must run while _slice still names the old one.
 */
#include "tressel/ui/widget/edit/media_crop_widget.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "platform/quelm_plugin/quelm_plugin.h"
#include "tressel/generated/l10n.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/parts/texture_view.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel {

namespace {

// Red like the selection frames of the preview.
const QColor kCropColor(0xFF, 0, 0);

// The size of the source picture the editor shows: videos, pictures and stickers have one.
QSize cropSourceSize(const EditGraphicsSlice& slice) {
    if (dynamic_cast<const EditVideoSlice*>(&slice) || dynamic_cast<const EditImageSlice*>(&slice) ||
        dynamic_cast<const EditGifSlice*>(&slice)) {
        // Rounded because the scene is created with whole pixels. Other kinds of slice get an
        // empty size, which leaves the editor without scene and gesture.
        const QSizeF origin = slice.originSize();
        return {int(std::lround(origin.width())), int(std::lround(origin.height()))};
    }
    return {};
}

void realtime() { RenderManager::instance().notifyRealTimePreview(); }

} // namespace

// The overlay: the crop rectangle and its handles, and the pointer over them.
class _CropMouseRegion : public QWidget {
public:
    explicit _CropMouseRegion(MediaCropWidget* owner, QWidget* parent) : QWidget(parent), _owner(owner) {
        setObjectName(QStringLiteral("cropOverlay"));
        // Without tracking, Qt sends moves only while a button is held, and hovering could not
        // find a handle.
        setMouseTracking(true);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        CropGesture* gesture = _owner->gesture();
        if (!gesture || !gesture->isActive()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRectF r = gesture->paintRect();
        painter.setPen(QPen(kCropColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        const QPointF c = r.center();
        const QPointF points[] = {r.topLeft(),         r.topRight(),        r.bottomLeft(),
                                  r.bottomRight(),     {r.left(), c.y()},   {c.x(), r.top()},
                                  {r.right(), c.y()},  {c.x(), r.bottom()}};
        // The painted squares have the size and centres of the boxes the gesture tests, so what is
        // seen is what can be grabbed.
        const double half = kCropHandleBox / 2;
        for (const QPointF& p : points) {
            painter.fillRect(QRectF(p.x() - half, p.y() - half, kCropHandleBox, kCropHandleBox), kCropColor);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        // buttons() includes the button just pressed, so equality means that the left one is held
        // alone.
        if (CropGesture* gesture = _owner->gesture()) gesture->onMouseDown(event->buttons() == Qt::LeftButton, event->position());
        _follow();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        CropGesture* gesture = _owner->gesture();
        if (!gesture) return;
        if (gesture->isMouseDown()) {
            // A running drag never hovers, because a hover would choose a handle anew in the
            // middle of it. Moves with a button held but no drag do neither.
            gesture->onMouseMove(event->position());
        } else if (event->buttons() == Qt::NoButton) {
            gesture->onMouseHover(event->position());
        }
        _follow();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (CropGesture* gesture = _owner->gesture()) gesture->onMouseUp();
        _follow();
    }

private:
    // The gesture has no widget of its own, so the cursor and the repaint are brought up to date
    // here after pointer events.
    void _follow() {
        CropGesture* gesture = _owner->gesture();
        const auto cursor = gesture ? gesture->cursor() : CropGesture::Cursor::normal;
        setCursor(cursor == CropGesture::Cursor::precise ? Qt::CrossCursor
                  : cursor == CropGesture::Cursor::move  ? Qt::SizeAllCursor
                                                         : Qt::ArrowCursor);
        update();
    }

    MediaCropWidget* _owner;
};

// The picture box: the texture inset by the overlay's border, the overlay over all of it.
class _CropBox : public QWidget {
public:
    explicit _CropBox(MediaCropWidget* owner, QWidget* parent) : QWidget(parent), _owner(owner) {
        setObjectName(QStringLiteral("cropBox"));
        overlay = new _CropMouseRegion(owner, this);
    }

    void setTexture(QWidget* texture) {
        _texture = texture;
        // Pointer events pass through the texture, and raise() below puts the overlay above this
        // later child.
        _texture->setAttribute(Qt::WA_TransparentForMouseEvents);
        _layoutChildren();
        // A child created after its parent was shown stays hidden until it is shown itself.
        _texture->show();
        overlay->raise();
    }

    _CropMouseRegion* overlay;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        _layoutChildren();
        // The gesture needs the new size before the next pointer event, as its factors come from
        // it. Without a gesture yet, _updateSliceInfo sets the size when it creates one.
        if (CropGesture* gesture = _owner->gesture()) gesture->setSize(size());
        _owner->resetGsView(width(), height());
    }

private:
    void _layoutChildren() {
        const int inset = int(kCropInset);
        // The inset matches the one in the gesture's mapping, so the rectangle lies on the
        // picture. It also leaves room for handles at the border: one centred at 4 covers 0 to 8
        // of the overlay.
        if (_texture) _texture->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
        overlay->setGeometry(rect());
    }

    MediaCropWidget* _owner;
    QWidget* _texture = nullptr;
};

// The space below the radio row, in which the box keeps the scene's aspect ratio.
class _CropArea : public QWidget {
public:
    _CropArea(QWidget* parent, std::function<void()> onResized) : QWidget(parent), _onResized(std::move(onResized)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        _onResized();
    }

private:
    std::function<void()> _onResized;
};

MediaCropWidget::MediaCropWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent)
    : QWidget(parent), _editProject(std::move(project)), _editModel(viewport) {
    setObjectName(QStringLiteral("MediaCropWidget"));
    setWhiteGround(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* radios = new QWidget(this);
    radios->setFixedHeight(30);
    auto* row = new QHBoxLayout(radios);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const S& s = S::of(this);
    auto choose = [this](const bool& keep) { _onKeepAspectChosen(keep); };
    _keepRate = new StyledRadioButton<bool>(s.keepRate(), true, true, _isKeepAspect, choose, radios);
    _fill = new StyledRadioButton<bool>(s.fill(), true, false, _isKeepAspect, choose, radios);
    row->addStretch();
    row->addWidget(_keepRate);
    row->addWidget(_fill);
    row->addStretch();
    column->addWidget(radios);
    _area = new _CropArea(this, [this] { _placeBox(); });
    column->addWidget(_area, 1);
    _box = new _CropBox(this, _area);
    _box->hide();

    _slice = std::dynamic_pointer_cast<EditGraphicsSlice>(_editModel.editingSlice());
    connect(&_editModel, &TrackViewportModel::changed, this, &MediaCropWidget::_onEditingSliceChanged);
    // An undone or redone crop moves the rectangle without the pointer.
    connect(&ChangeStack::instance(), &ChangeStack::changed, _box->overlay, qOverload<>(&QWidget::update));
    // The scene is made first and the texture second. resetGsView needs both, so it does nothing
    // until the later of the two exists.
    _updateSliceInfo();
    initPlatformState();
}

MediaCropWidget::~MediaCropWidget() {
    // The view and scene go before the texture they draw to is unregistered. The slice is shared
    // and can outlive the panel, so it also has to lose its preview item.
    _releaseSource();
    unregisterViewTexture(_mediaCore, _textureId);
}

QWidget* MediaCropWidget::pictureBox() const { return _box; }

QWidget* MediaCropWidget::overlay() const { return _box->overlay; }

void MediaCropWidget::initPlatformState() {
    _textureId = registerViewTexture(_mediaCore);
    // Without a texture the panel goes on without a picture; the radio buttons and the crop
    // rectangle still work.
    if (!_textureId) return;
    _box->setTexture(new quelm_plugin::QuelmTextureWidget(*_textureId, _box));
    // A hidden box needs no view yet: Qt delivers its pending resize event when it is shown, and
    // that calls resetGsView.
    if (_box->isVisible()) resetGsView(_box->width(), _box->height());
}

void MediaCropWidget::resetGsView(double width, double height) {
    if (!_gsScene || !_textureId) return;
    // The overlay's factors need more than its two insets on each side.
    if (width <= 2 * kCropInset || height <= 2 * kCropInset) return;
    // The scene is attached after each successful reset of the view, since the view may be another
    // one than before.
    if (resetTextureView(_mediaCore, *_textureId, _gsView, width, height, {0, 0, 0, 0.0})) _gsView->setScene(*_gsScene);
}

void MediaCropWidget::_placeBox() {
    // No scene means no source to crop, so the box disappears together with its overlay.
    if (!_gsScene) {
        _box->hide();
        return;
    }
    const QSizeF scene = _gsScene->size();
    const QSize space = _area->size();
    if (scene.width() <= 0 || scene.height() <= 0 || space.isEmpty()) return;
    // The largest size of the scene's shape that fits, centred. A scene of 1920 x 1080 in an area
    // of 400 x 300 gives 400 x 225, placed 37 pixels from the top. The new geometry reaches the
    // gesture and the view through the box's resize event.
    const QSize fitted = scene.scaled(QSizeF(space), Qt::KeepAspectRatio).toSize();
    _box->setGeometry(QRect(QPoint((space.width() - fitted.width()) / 2, (space.height() - fitted.height()) / 2),
                            fitted));
    _box->show();
}

void MediaCropWidget::_updateSliceInfo() {
    _gesture.reset();
    if (!_slice) return;
    // A slice without a canvas item leaves the last choice standing, and the buttons show that.
    if (const quelm::GsItem* item = _slice->gsItem()) _isKeepAspect = item->isKeepAspect();
    _keepRate->setGroupValue(_isKeepAspect);
    _fill->setGroupValue(_isKeepAspect);

    const QSize source = cropSourceSize(*_slice);
    if (source.width() <= 0 || source.height() <= 0) {
        _placeBox();
        return;
    }
    _gsScene = quelm::GsScene::create(std::uint32_t(source.width()), std::uint32_t(source.height()));
    auto item = std::make_shared<quelm::GsItem>(quelm::GsItem::create(source.width(), source.height()));
    _gsScene->addItem(*item);
    // The slice shares ownership of the item. It has to hold it before the frame is requested
    // below, or that frame would not reach the preview.
    _slice->setCropPreviewItem(std::move(item));
    _gesture = std::make_unique<CropGesture>(_slice);
    _gesture->realtime = realtime;
    // Set here as well, because _placeBox causes no resize event when the box already has the
    // right size.
    _gesture->setSize(_box->size());
    // The frame at the play position reaches the preview item with the canvas item's.
    change_detail::showAtPlayPosition(_editProject, _slice);
    _placeBox();
}

void MediaCropWidget::_onEditingSliceChanged() {
    auto next = std::dynamic_pointer_cast<EditGraphicsSlice>(_editModel.editingSlice());
    // A selection that is not a graphics slice keeps the current picture, and the same slice again
    // needs no rebuilding.
    if (!next || next == _slice) return;
    _releaseSource();
    _slice = std::move(next);
    _updateSliceInfo();
    // Two sources of the same shape give the same box size and no resize event, so the view
    // released above has to be set up here.
    if (_box->isVisible()) resetGsView(_box->width(), _box->height());
    _box->overlay->update();
}

// Takes the parts down from user to used: the gesture, then the view, then the scene it showed.
// Calling it with no slice or no scene is allowed. The caller rebuilds or destroys the panel
// afterwards.
void MediaCropWidget::_releaseSource() {
    _gesture.reset();
    releaseTextureView(_gsView);
    if (_gsScene) {
        _gsScene->destroy();
        _gsScene.reset();
    }
    // Clears the item on the slice being left, so it must run before _slice is replaced.
    if (_slice) _slice->setCropPreviewItem(nullptr);
}

void MediaCropWidget::_onKeepAspectChosen(bool keep) {
    if (const quelm::GsItem* item = _slice ? _slice->gsItem() : nullptr) {
        // Choosing the value the item already has does not mark the project as modified.
        if (item->isKeepAspect() != keep) {
            item->setKeepAspect(keep);
            // No undo step records the choice; the project still must count as changed.
            ChangeStack::instance().markModified();
        }
    }
    realtime();
    // Kept even without an item, so that the buttons follow the click and a later slice without an
    // item starts from this choice.
    _isKeepAspect = keep;
    _keepRate->setGroupValue(keep);
    _fill->setGroupValue(keep);
}

} // namespace tressel
