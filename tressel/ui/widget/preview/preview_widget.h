#pragma once
// PreviewWidget: the preview pane, the picture of the project's canvas over the player toolbar.
//
// The picture is an engine view that the preview render thread draws into a texture of the
// "quelm" channel; the canvas registers the texture when it is made, creates the view at the
// first layout after that (and resizes it at every later one), binds the project's canvas scene
// to it whenever the project has another one, and shows the texture's frames. Over the picture
// the pointer selects, hovers, moves, stretches and turns items (PreviewEditor); the wheel
// zooms the view (user scale 1 - zoom, zoom from -0.3 to 0.7), over the toolbar as well. The
// release of the secondary button asks for the item menu through itemMenuRequested, which the
// canvas answers itself (preview_item_menu.h). Materials and stickers dropped on the picture
// become slices at the play position (preview_drop.h); a material whose file failed to open
// gets a hint instead.
//
// The project and the models are handed in; the canvas keeps them for its life. When the
// panel-refresh notifier fires (at the end of every pointer gesture), text items that were
// stretched are drawn again at their new size. When the canvas goes, its view is detached and
// destroyed and its texture unregistered.
//
// User-interface thread only.
#include <QMenu>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "quelm/gs_view.h"
#include "tressel/ui/widget/parts/gesture_clock.h"
#include "quelm/media_core.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/preview/player_control.h"
#include "tressel/ui/widget/preview/preview_editor.h"

namespace tressel {

class AppModel;
class DraggableEditResource;
class TrackViewportModel;
class _PlayerToolbar;
class _PreviewPicture;

class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    PreviewWidget(EditProjectPtr project, TrackViewportModel* viewport, AppModel* appModel,
                  std::shared_ptr<PlayerControl> player, QWidget* parent = nullptr);
    ~PreviewWidget() override;

    // Prompt redraws of the preview render thread ("realtime"): the render manager's request
    // unless another is handed in.
    void setRealtime(std::function<void()> realtime);
    // The time of a release, in milliseconds (double clicks compare two of them). By default the
    // gesture clock of the picture's pointer events: the time the events carry, when the user
    // let go, not when this thread got to it, and never a second clock beside it.
    std::function<std::int64_t()> clock;

    // Registers the texture of the picture; a failure of the channel leaves the picture empty.
    void initPlatformState();
    // Creates the view at this size on the first call after registration, resizes it later.
    void resetGsView(double width, double height);

    QPointF _viewPos2ScenePos(QPointF p) const;
    QSizeF _viewSize2SceneSize(QSizeF s) const;

    // The toolbar's change callback: the zoom, clamped, and the view's user scale.
    void setZoom(double zoom);
    double zoomValue() const { return _zoomValue; }
    // One wheel step: a positive (downward) delta zooms out, a negative one in.
    void _onPointerScroll(double deltaY);

    QWidget* pictureArea() const;
    _PlayerToolbar* toolbar() const { return _toolbar; }
    PreviewEditor& editor() { return _editor; }
    const std::optional<std::int64_t>& textureId() const { return _textureId; }
    const quelm::GsView* gsView() const { return _gsView ? &*_gsView : nullptr; }
    // The item menu while it is open.
    QMenu* itemMenu() const { return _itemMenu; }

signals:
    // The secondary button was released over the picture: scene point and screen position.
    void itemMenuRequested(QPointF scenePos, QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class _PreviewPicture;

    void _onSceneChanged();
    void _watchScene();
    void _updatePreviewUserScale();
    void _onShouldUpdate();
    void _applyCursor();
    void _onWheel(QWheelEvent* event);
    void _onItemMenuRequested(QPointF scenePos, QPoint globalPos);
    // A resource dropped on the picture.
    void _onDrop(const std::shared_ptr<DraggableEditResource>& resource);
    // The hint for a material whose file failed to open; shown, not awaited.
    void _showNoFileTips(const QString& word);

    quelm::MediaCore _mediaCore;
    std::optional<std::int64_t> _textureId;
    std::optional<quelm::GsView> _gsView;
    EditProjectPtr _editProject;
    TrackViewportModel* _viewport;
    PreviewEditor _editor;
    double _zoomValue = 0;
    double _zoomMin = kZoomMin;
    double _zoomMax = kZoomMax;

    _PreviewPicture* _picture = nullptr;
    GestureClock _gestureClock;
    QWidget* _texture = nullptr;
    _PlayerToolbar* _toolbar = nullptr;
    QPointer<QMenu> _itemMenu;
};

} // namespace tressel
