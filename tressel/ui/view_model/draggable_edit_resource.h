#pragma once
// DraggableEditResource: the base of everything the resource browser lets the user drag onto
// the timeline or the preview (materials, stickers, transitions). Plain data; resources are
// held by std::shared_ptr and compared by identity.
#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

namespace tressel {

class DraggableEditResource {
public:
    DraggableEditResource() : uuid(QUuid::createUuid().toString(QUuid::WithBraces)) {}
    virtual ~DraggableEditResource() = default;

    // "{" + a random version-4 UUID in lower case + "}"; the project reader may replace it.
    QString uuid;
    // PNG bytes that views show for the resource.
    std::optional<QByteArray> thumbnail;
};

} // namespace tressel
