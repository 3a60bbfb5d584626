#pragma once
// The pages of the resource browser, in the order of its tabs.
#include <QString>

namespace tressel {

enum class ResourcePageIndex { material, transition, gif, works };

// "ResourcePageIndex." followed by the value's name, e.g. "ResourcePageIndex.gif".
inline QString toString(ResourcePageIndex page) {
    switch (page) {
    case ResourcePageIndex::material: return QStringLiteral("ResourcePageIndex.material");
    case ResourcePageIndex::transition: return QStringLiteral("ResourcePageIndex.transition");
    case ResourcePageIndex::gif: return QStringLiteral("ResourcePageIndex.gif");
    case ResourcePageIndex::works: return QStringLiteral("ResourcePageIndex.works");
    }
    return QStringLiteral("ResourcePageIndex.material");
}

} // namespace tressel
