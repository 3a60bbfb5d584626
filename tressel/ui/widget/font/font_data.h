#pragma once
// FontData: one installed font family as start-up enumerates it, its face name and the
// character-set code that goes with it (134 simplified Chinese, 136 traditional Chinese,
// 2 symbol, 0 anything else). The application model holds the list.
#if __has_include("tressel/ui/view_model/app_model.h")
#include "tressel/ui/view_model/app_model.h"
#else
#include <QString>

namespace tressel {

struct FontData {
    QString faceName;
    int charSet = 0;
};

} // namespace tressel
#endif
