#pragma once
// TransitionData: one transition kind offered by the resource browser. Plain data; no thumbnail.
#include <QString>

#include "tressel/ui/view_model/draggable_edit_resource.h"

namespace tressel {

class TransitionData : public DraggableEditResource {
public:
    TransitionData(QString name, QString id, QString icon)
        : name(std::move(name)), id(std::move(id)), icon(std::move(icon)) {}

    // The display name.
    QString name;
    // The transition kind, such as "clip_banding".
    QString id;
    // The asset path of its icon (the transition icons folder, the kind name, ".png").
    QString icon;
};

} // namespace tressel
