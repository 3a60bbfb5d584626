/*
 * Builds the drag payload, runs the drag and finds the payload again from the data a drop target
 * holds. Each ResourceDrag with a resource enters itself in a table by uuid and leaves it when
 * destroyed; findDrag, behind both lookup functions, uses that table when the cast fails. A
 * replaceable runner can stand in for QDrag's loop.
 */
#include "tressel/ui/widget/parts/resource_drag.h"

#include <QDrag>
#include <QHash>
#include <QWidget>
#include <utility>

namespace tressel {

namespace {

// The drags alive now, by their resource's uuid. A drag lives only while QDrag runs (and in
// tests while one is held), so this stays tiny.
QHash<QString, ResourceDrag*>& liveDrags() {
    static QHash<QString, ResourceDrag*> drags;
    return drags;
}

ResourceDragRunner& dragRunner() {
    static ResourceDragRunner runner;
    return runner;
}

const ResourceDrag* findDrag(const QMimeData* mimeData) {
    if (mimeData == nullptr) return nullptr;
    // A ResourceDrag without a resource ends the search here with null; it was never entered in
    // the table.
    if (auto* drag = qobject_cast<const ResourceDrag*>(mimeData)) return drag->resource() ? drag : nullptr;
    if (!mimeData->hasFormat(ResourceDrag::mimeType)) return nullptr;
    const QString uuid = QString::fromUtf8(mimeData->data(ResourceDrag::mimeType));
    return liveDrags().value(uuid, nullptr);
}

} // namespace

ResourceDrag::ResourceDrag(std::shared_ptr<DraggableEditResource> resource, QPoint hotSpot)
    : _resource(std::move(resource)), _hotSpot(hotSpot) {
    if (!_resource) return;
    setData(mimeType, _resource->uuid.toUtf8());
    // The destructor looks up by the same uuid, so it must not change while the drag lives.
    liveDrags().insert(_resource->uuid, this);
}

ResourceDrag::~ResourceDrag() {
    if (!_resource) return;
    auto& drags = liveDrags();
    auto it = drags.find(_resource->uuid);
    // A second drag with the same uuid replaces the first in the table. When the first is then
    // destroyed, the entry points to the second and must stay.
    if (it != drags.end() && it.value() == this) drags.erase(it);
}

std::shared_ptr<DraggableEditResource> draggedResource(const QMimeData* mimeData) {
    const ResourceDrag* drag = findDrag(mimeData);
    return drag ? drag->resource() : nullptr;
}

QPoint draggedHotSpot(const QMimeData* mimeData) {
    const ResourceDrag* drag = findDrag(mimeData);
    return drag ? drag->hotSpot() : QPoint();
}

Qt::DropAction startResourceDrag(QWidget* source, std::shared_ptr<DraggableEditResource> resource,
                                 const QPixmap& picture, QPoint hotSpot) {
    if (!resource || source == nullptr) return Qt::IgnoreAction;
    auto* drag = new QDrag(source);
    // QDrag takes ownership of the data, so deleting the drag also removes the table entry.
    drag->setMimeData(new ResourceDrag(std::move(resource), hotSpot));
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(hotSpot);
    }
    // Works on a copy, so the runner may be replaced while it runs.
    if (const ResourceDragRunner runner = dragRunner()) {
        const Qt::DropAction action = runner(*drag);
        delete drag;
        return action;
    }
    // QDrag deletes itself (and its data) when the drag ends.
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

ResourceDragRunner setResourceDragRunner(ResourceDragRunner runner) {
    return std::exchange(dragRunner(), std::move(runner));
}

} // namespace tressel
