/*
 * Wraps a StickerList in a page with no margins, so the list fills it; the model is moved on to
 * the list and not kept here.
 */
#include "tressel/ui/widget/resource/resource_sticker_page.h"

#include <QVBoxLayout>

#include "tressel/ui/widget/resource/sticker_list.h"

namespace tressel {

ResourceStickerPage::ResourceStickerPage(ResourceModelPtr resource, QWidget* parent)
    : QWidget(parent), _list(new StickerList(std::move(resource), this)) {
    setObjectName(QStringLiteral("ResourceStickerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);
}

} // namespace tressel
