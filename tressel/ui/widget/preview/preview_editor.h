#pragma once
// PreviewEditor: what the pointer does on the preview canvas, in scene coordinates.
//
// The canvas widget maps every pointer event to the scene and hands it here. Hovering marks the
// upper unselected item under the pointer as hovered and finds the resize or rotate handle of a
// selected item under it. A press and release without a move selects the upper item under the
// pointer (or nothing). A drag, decided at its first move, stretches the item whose handle the
// last hover found, turns it by its rotate handle, or moves every selected item, snapping the
// first of them to the canvas's centre lines and edges and showing the guide of each axis that
// snapped. The release makes the gesture one undo step (none for a move of 2 units or less),
// hides the guides and raises the project's panel-refresh notifier.
//
// The editor draws nothing: the preview render thread's overlay shows the frames and handles
// of selected items and the guides from the flags and values set here on the engine objects,
// which is why every press, drag step, release, hover and entry asks for a prompt redraw.
//
// A handle stays found only while its item is in the scene and selected: one whose item was
// deleted or deselected since the hover is dropped before the next press uses it.
//
// User-interface thread only. The engine items are changed without the device lock, as every
// single-item edit of the program is; the render thread picks them up at its next pass.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "quelm/gs_item.h"
#include "quelm/gs_scene.h"
#include "quelm/gs_view.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/preview/preview_geometry.h"

namespace tressel {

class TrackViewportModel;

class PreviewEditor {
public:
    enum class Cursor { normal, precise, move };

    // The release of a secondary press: the item menu is wanted at that scene point.
    struct Release {
        bool menuRequested = false;
    };

    PreviewEditor(EditProjectPtr project, TrackViewportModel* viewport);

    // Asks the preview render thread for prompt redraws ("realtime").
    std::function<void()> realtime;
    // The lower bound of a stretched item's size (text keeps room for its letters); none when
    // the item has no bound.
    std::function<std::optional<QSizeF>(const EditSlice&)> minimumSize;

    // The engine view the canvas shows, or none; its scale sizes the handles and the snapping.
    void setView(const quelm::GsView* view) { _gsView = view; }
    // The scene the view shows, as last bound by the canvas.
    void setScene(std::shared_ptr<quelm::GsScene> scene) { _gsScene = std::move(scene); }
    const std::shared_ptr<quelm::GsScene>& scene() const { return _gsScene; }

    // --- pointer events (scene points; the release also gets its view point and time) ------
    void onMouseDown(bool primaryAlone, bool secondaryAlone, QPointF p);
    void onMouseMove(QPointF p);
    Release onMouseUp(QPointF p, QPointF viewPos, std::int64_t nowMs);
    void onMouseHover(QPointF p);
    void onMouseEnter();

    // --- the steps the events are made of ------------------------------------------------
    bool _selectedAtPos(QPointF p) const;
    void _processClick(QPointF p);
    void _findHandleAtPos(QPointF p);
    void _moveItems(QPointF p);
    QPointF _snapItemMovement(QPointF step);
    void _stretchItem(QPointF p);
    void _rotateItem(QPointF p);
    // The undo step of the finished gesture, if any.
    void _recordGesture();
    // Drops a handle whose item left the scene or lost its selection (not during a press).
    void dropStaleHandle();

    // --- state the canvas shows ----------------------------------------------------------
    Cursor cursor() const { return _cursor; }
    int handleType() const { return _handleType; }
    std::uintptr_t handleItem() const { return _handleItem ? _handleItem->address() : 0; }
    std::uintptr_t hoveredItem() const { return _hoveredItem; }
    bool isMouseDown() const { return _isMouseDown; }
    QPointF fixedPos() const { return _fixedPos; }
    double aspectRatio() const { return _aspectRatio; }
    QPointF movedOffset() const { return _movedOffset; }

private:
    double _previewScale() const;
    void _requestRealtime() const;
    void _hideGuides() const;
    void _updateCursorForHandle();
    ItemFrame _frameOf(const quelm::GsItem& item) const;

    EditProjectPtr _editProject;
    TrackViewportModel* _viewport;
    const quelm::GsView* _gsView = nullptr;
    std::shared_ptr<quelm::GsScene> _gsScene;

    bool _isMouseDown = false;
    bool _isMouseMoved = false;
    bool _isPressOnSelected = false;
    bool _isRightButtonDown = false;
    QPointF _mouseDownPos;
    QPointF _movedOffset;
    std::optional<quelm::GsItem> _handleItem;
    int _handleType = HandleCode::none;
    QPointF _fixedPos;
    double _aspectRatio = 1;
    Cursor _cursor = Cursor::normal;
    std::uintptr_t _hoveredItem = 0;
    std::optional<std::vector<std::pair<quelm::GsItem, QPointF>>> _moveStartPositions;
    std::optional<ItemFrame> _stretchStartRect;
    std::optional<double> _rotateStartAngle;
    std::int64_t _lastClickTime = std::numeric_limits<std::int64_t>::min() / 2; // no click yet
    QPointF _lastClickPos;
};

} // namespace tressel
