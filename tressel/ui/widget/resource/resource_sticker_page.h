#pragma once
// ResourceStickerPage: the third page of the resource browser: the sticker library's grid
// (StickerList), to play on hover and drag onto the timeline or the preview. UI thread only.
#include <QWidget>

#include "tressel/ui/view_model/resource_model.h"

namespace tressel {

class StickerList;

class ResourceStickerPage : public QWidget {
    Q_OBJECT
public:
    explicit ResourceStickerPage(ResourceModelPtr resource, QWidget* parent = nullptr);

    StickerList* list() const { return _list; }

private:
    StickerList* _list;
};

} // namespace tressel
