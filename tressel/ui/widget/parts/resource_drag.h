#pragma once
// ResourceDrag: the one drag payload of the program. Every drag source (the material, sticker
// and transition pages) makes one; every drop target (the timeline, the preview) reads it with
// `draggedResource`. It holds the dragged resource itself and the point of the dragged picture
// that was under the pointer when the drag began (the hot spot), so a target places the
// picture's top-left at the event position less the hot spot.
//
// The data also carries the resource's uuid under a private format. Qt hands a drop target
// the very QMimeData object of a drag inside this process, so the cast normally answers; the
// uuid finds the resource of a live drag when a target sees a copy of the data instead.
//
// User-interface thread only.
#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <functional>
#include <memory>

#include "tressel/ui/view_model/draggable_edit_resource.h"

class QDrag;
class QWidget;

namespace tressel {

class ResourceDrag : public QMimeData {
    Q_OBJECT
public:
    // The private format; its data is the resource's uuid in UTF-8.
    static constexpr const char* mimeType = "application/x-tressel-resource";

    ResourceDrag(std::shared_ptr<DraggableEditResource> resource, QPoint hotSpot);
    ~ResourceDrag() override;

    const std::shared_ptr<DraggableEditResource>& resource() const { return _resource; }
    // The press point inside the dragged picture.
    QPoint hotSpot() const { return _hotSpot; }

private:
    std::shared_ptr<DraggableEditResource> _resource;
    QPoint _hotSpot;
};

// The resource a drag carries: by cast, else by the uuid of a live drag; null for anything
// else (file URLs, text, a drag of another program, a uuid no live drag has).
std::shared_ptr<DraggableEditResource> draggedResource(const QMimeData* mimeData);

// The hot spot of a drag that `draggedResource` knows; (0, 0) for anything else.
QPoint draggedHotSpot(const QMimeData* mimeData);

// Runs the drag of `resource` from `source`, showing `picture` held at `hotSpot`, and returns
// once it ended (dropped or cancelled). QDrag's own loop is the one modal loop the program
// allows: Qt offers no other way to drag.
Qt::DropAction startResourceDrag(QWidget* source, std::shared_ptr<DraggableEditResource> resource,
                                 const QPixmap& picture, QPoint hotSpot);

// Runs a drag that startResourceDrag made, in place of QDrag's own loop: tests look at the drag
// (its ResourceDrag, picture and hot spot) and hand it to a drop target themselves. The drag is
// deleted once the runner returns. Sets the runner and returns the one it replaces; an empty
// runner restores QDrag's loop.
using ResourceDragRunner = std::function<Qt::DropAction(QDrag& drag)>;
ResourceDragRunner setResourceDragRunner(ResourceDragRunner runner);

} // namespace tressel
