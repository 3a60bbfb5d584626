/*
 * Joins the picture area, the toolbar, the engine view and the editor into one pane. Pointer
 * events reach the picture, are turned into scene points through the view's offset and scale, and
 * go to the editor, whose cursor is then applied to the picture. The view exists only after the
 * texture is registered and the picture has a size; until then scene and zoom are merely
 * remembered, and resetGsView hands both over once it succeeds. Project signals rebind the scene,
 * redraw stretched texts and drop stale handles.
 */
#include "tressel/ui/widget/preview/preview_widget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "platform/quelm_plugin/quelm_plugin.h"
#include "tressel/generated/l10n.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/parts/texture_view.h"
#include "tressel/ui/widget/preview/player_toolbar.h"
#include "tressel/ui/widget/preview/preview_drop.h"
#include "tressel/ui/widget/preview/preview_item_menu.h"
#include "tressel/ui/widget/preview/preview_text_items.h"
#include "tressel/undo/change_stack.h"

namespace tressel {

// The picture area: it shows the texture beneath and hands every pointer event to the canvas.
class _PreviewPicture : public QWidget {
public:
    explicit _PreviewPicture(PreviewWidget* owner) : QWidget(owner), _owner(owner) {
        // Without tracking, Qt sends moves only while a button is down, and the hover branch of
        // mouseMoveEvent would never run.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(1, 1);
        setAcceptDrops(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Layout can come before registration. There is no texture widget then, and resetGsView
        // returns at once for want of a texture id.
        if (_owner->_texture) _owner->_texture->setGeometry(rect());
        _owner->resetGsView(width(), height());
    }

    void mousePressEvent(QMouseEvent* event) override {
        // buttons() holds every button now down, so the exact comparisons are true only for a
        // button pressed alone. Pressing left while right is held passes false for both.
        const Qt::MouseButtons buttons = event->buttons();
        _owner->_gestureClock.onPress(event->timestamp());
        _owner->_editor.onMouseDown(buttons == Qt::LeftButton, buttons == Qt::RightButton,
                                    _owner->_viewPos2ScenePos(event->position()));
        _owner->_applyCursor();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF p = _owner->_viewPos2ScenePos(event->position());
        // A move with some button held while the editor has no press under way goes to neither
        // branch, so nothing is hovered during it.
        if (_owner->_editor.isMouseDown()) {
            _owner->_editor.onMouseMove(p);
        } else if (event->buttons() == Qt::NoButton) {
            _owner->_editor.onMouseHover(p);
        }
        _owner->_applyCursor();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPointF p = _owner->_viewPos2ScenePos(event->position());
        // The clock must take this event's time before clock() is read on the next line; otherwise
        // the editor would get the time of an earlier event for this release.
        _owner->_gestureClock.onEvent(event->timestamp());
        const auto release = _owner->_editor.onMouseUp(p, event->position(), _owner->clock());
        _owner->_applyCursor();
        // Comes last, so the editor has finished the release and the cursor is set before a menu
        // opens.
        if (release.menuRequested) emit _owner->itemMenuRequested(p, event->globalPosition().toPoint());
    }

    void wheelEvent(QWheelEvent* event) override {
        _owner->_onWheel(event);
    }

    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        _owner->_editor.onMouseEnter();
    }

    // Materials and stickers are taken wherever they are dropped; anything else is refused.
    void dragEnterEvent(QDragEnterEvent* event) override { _offer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { _offer(event); }
    void dropEvent(QDropEvent* event) override {
        const auto resource = draggedResource(event->mimeData());
        if (!acceptsPreviewDrop(resource.get())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        _owner->_onDrop(resource);
    }

private:
    static void _offer(QDropEvent* event) {
        // The dragged resource is a temporary that lives until the whole condition is evaluated,
        // so the raw pointer stays valid during the test.
        if (acceptsPreviewDrop(draggedResource(event->mimeData()).get())) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }

    PreviewWidget* _owner;
};

// _editProject is declared before _editor in the class, so the project has already been moved into
// the member when _editor is built from it. Swapping the two declarations would hand the editor a
// pointer not yet constructed.
PreviewWidget::PreviewWidget(EditProjectPtr project, TrackViewportModel* viewport, AppModel* appModel,
                             std::shared_ptr<PlayerControl> player, QWidget* parent)
    : QWidget(parent), _editProject(std::move(project)), _viewport(viewport), _editor(_editProject, viewport) {
    clock = [this] { return _gestureClock.now(); };
    _editor.realtime = [] { RenderManager::instance().notifyRealTimePreview(); };
    _editor.minimumSize = [](const EditSlice& slice) { return textMinimumSize(slice); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _picture = new _PreviewPicture(this);
    column->addWidget(_picture, 1);
    _toolbar = new _PlayerToolbar(
        _zoomValue, _zoomMin, _zoomMax, [this](double zoom) { setZoom(zoom); }, _editProject, appModel,
        std::move(player), this);
    column->addWidget(_toolbar);
    // The wheel zooms over the toolbar as over the picture.
    _toolbar->installEventFilter(this);

    // The scene watcher: the project says when it has another canvas.
    connect(_editProject.get(), &EditProject::changed, this, &PreviewWidget::_watchScene);
    // The signal reports later changes only, so the scene the project has now is fetched once by
    // hand.
    _watchScene();
    connect(&_editProject->previewNotifier, &TrackUpdateNotifier::changed, this, &PreviewWidget::_onShouldUpdate);
    // A handle found by the last hover goes with its item's selection.
    auto dropStale = [this] {
        _editor.dropStaleHandle();
        _applyCursor();
    };
    connect(&ChangeStack::instance(), &ChangeStack::changed, this, dropStale);
    connect(&_editProject->timelineNotifier, &TrackUpdateNotifier::changed, this, dropStale);
    connect(this, &PreviewWidget::itemMenuRequested, this, &PreviewWidget::_onItemMenuRequested);

    // Runs last because the texture widget becomes a child of _picture, and a view made here is
    // bound to the scene that _watchScene has set.
    initPlatformState();
}

PreviewWidget::~PreviewWidget() {
    // The editor holds a raw pointer into _gsView, so it is cleared before the view is released.
    // The view draws into the texture, so the texture is unregistered only after that.
    _editor.setView(nullptr);
    releaseTextureView(_gsView);
    unregisterViewTexture(_mediaCore, _textureId);
}

void PreviewWidget::setRealtime(std::function<void()> realtime) { _editor.realtime = std::move(realtime); }

QWidget* PreviewWidget::pictureArea() const { return _picture; }

void PreviewWidget::initPlatformState() {
    _textureId = registerViewTexture(_mediaCore);
    // Without an id resetGsView keeps returning early, so the pane works on with an empty picture
    // and no view.
    if (!_textureId) return;
    auto* texture = new quelm_plugin::QuelmTextureWidget(*_textureId, _picture);
    // The picture area below takes the pointer; the texture only shows frames.
    texture->setAttribute(Qt::WA_TransparentForMouseEvents);
    texture->setGeometry(_picture->rect());
    texture->lower();
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    texture->show();
    _texture = texture;
    // A picture that is already laid out may get no further resize event, so its view is made
    // here. Otherwise the first resizeEvent makes it.
    if (_picture->width() > 0 && _picture->height() > 0 && _picture->isVisible())
        resetGsView(_picture->width(), _picture->height());
}

// Sides are judged after rounding: 0.4 becomes 0 and leaves the view alone, 0.5 becomes 1 and goes
// on. On success the editor, the scene and the zoom are all applied again, because the view may
// have just been created.
void PreviewWidget::resetGsView(double width, double height) {
    if (!_textureId) return;
    // A pane squeezed to nothing keeps its view as it was.
    if (std::lround(width) < 1 || std::lround(height) < 1) return;
    if (!resetTextureView(_mediaCore, *_textureId, _gsView, width, height, {0.196, 0.196, 0.196, std::nullopt})) return;
    _editor.setView(&*_gsView);
    _onSceneChanged();
    _updatePreviewUserScale();
}

// Offset and scale are read from the view at each call, so a point follows the current zoom and
// size. Before there is a view, every point maps to the scene's origin.
QPointF PreviewWidget::_viewPos2ScenePos(QPointF p) const {
    if (!_gsView) return {0, 0};
    return viewPosToScenePos(p, _gsView->previewOffset(), _gsView->previewScale());
}

// Only the scale matters here, since a size has no position for the offset to shift.
QSizeF PreviewWidget::_viewSize2SceneSize(QSizeF s) const {
    if (!_gsView) return {0, 0};
    return viewSizeToSceneSize(s, _gsView->previewScale());
}

void PreviewWidget::_watchScene() {
    // The project's signal can fire while the scene is still the same one; the comparison avoids
    // binding it again.
    if (_editProject->gsScene() == _editor.scene()) return;
    _editor.setScene(_editProject->gsScene());
    _onSceneChanged();
}

void PreviewWidget::_onSceneChanged() {
    if (_gsView) _gsView->setScene(_editor.scene().get());
}

void PreviewWidget::_updatePreviewUserScale() {
    if (_gsView) _gsView->setUserScale(userScaleOf(_zoomValue));
}

// The toolbar gets the clamped value back, so it shows what the view uses. With the range -0.3 to
// 0.7, a request of 0.9 is stored as 0.7, which makes the user scale 0.3.
void PreviewWidget::setZoom(double zoom) {
    _zoomValue = std::clamp(zoom, _zoomMin, _zoomMax);
    _updatePreviewUserScale();
    _toolbar->setZoomValue(_zoomValue);
}

void PreviewWidget::_onPointerScroll(double deltaY) {
    if (deltaY > 0) {
        setZoom(_zoomValue + kZoomStep);
    } else if (deltaY < 0) {
        setZoom(_zoomValue - kZoomStep);
    }
}

void PreviewWidget::_onWheel(QWheelEvent* event) {
    // Qt counts a turn away from the user as positive; that scrolls up and zooms in.
    const QPoint angle = event->angleDelta();
    // A turn of 120 away from the user becomes -120 and lowers the zoom value by one step. Devices
    // that report no vertical angle fall back to pixels. Only the sign counts afterwards, and a
    // purely horizontal turn changes nothing.
    const double down = angle.y() != 0 ? -angle.y() : -event->pixelDelta().y();
    _onPointerScroll(down);
    event->accept();
}

// Returning true keeps the toolbar from handling the wheel event as well, so one turn gives one
// zoom step.
bool PreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _toolbar && event->type() == QEvent::Wheel) {
        _onWheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWidget::_onDrop(const std::shared_ptr<DraggableEditResource>& resource) {
    const PreviewDrop drop = _onDragMaterial(_editProject, resource);
    if (drop.hintWord) _showNoFileTips(*drop.hintWord);
}

void PreviewWidget::_showNoFileTips(const QString& word) {
    const S& s = S::of(this);
    MessageDialog<int> hint{QSizeF(300, 140), s.hint(), s.materialInvail(word), {{s.confirm(), 0}}};
    // The drop is over; the hint only tells what happened.
    detach([hint, parent = QPointer<QWidget>(this)]() -> QCoro::Task<> {
        // The guarded pointer becomes null when the widget is destroyed, so a task that starts
        // after that shows nothing.
        if (!parent) co_return;
        auto showing = hint.show(parent);
        co_await showing;
    }, "drop hint");
}

void PreviewWidget::_onItemMenuRequested(QPointF scenePos, QPoint globalPos) {
    const EditSlicePtr slice = _menuSliceAt(*_editProject, scenePos);
    // A release over empty canvas opens no menu. _itemMenu is a guarded pointer, so it becomes
    // null by itself when the menu deletes itself on closing.
    if (!slice) return;
    _itemMenu = _showContextMenu(this, _editProject, _viewport, slice, globalPos);
}

void PreviewWidget::_onShouldUpdate() { redrawStretchedTexts(*_editProject); }

void PreviewWidget::_applyCursor() {
    // The editor's state decides the shape, so this has to run after each editor call that may
    // change it.
    switch (_editor.cursor()) {
    case PreviewEditor::Cursor::precise:
        _picture->setCursor(Qt::CrossCursor);
        break;
    case PreviewEditor::Cursor::move:
        _picture->setCursor(Qt::SizeAllCursor);
        break;
    case PreviewEditor::Cursor::normal:
        _picture->setCursor(Qt::ArrowCursor);
        break;
    }
}

} // namespace tressel
