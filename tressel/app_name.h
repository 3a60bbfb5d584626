#pragma once
// The window title until the language provider supplies it.
#include <QString>

namespace tressel {
inline QString appName() { return QStringLiteral("Dorvane"); }
}
