#pragma once
// Asset paths are relative to the folder of the executable.
#include <QCoreApplication>
#include <QString>

namespace tressel {

inline QString assetPath(const QString& relative) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative;
}

inline QString appIconPath() { return assetPath(QStringLiteral("assets/images/icon.png")); }

} // namespace tressel
