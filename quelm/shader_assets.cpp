/*
 * Loads shader sources from disk and registers them with the device. registerShaders reads the
 * shared vertex source once, then pairs it with the pixel source of each name in the list.
 */
#include "quelm/shader_assets.h"

#include <QDebug>
#include <QFile>
#include <optional>

#include "quelm/gs_device.h"

namespace quelm {

namespace {

// An unreadable file gives nullopt, while an empty one gives an empty string and counts as read.
std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString pixelShaderAsset(const QString& name) { return QStringLiteral("assets/hlsl/") + name + QStringLiteral(".p.hlsl"); }

void registerShaders(const QString& programDir) {
    // Both "/opt/app" and "/opt/app/" lead to "/opt/app/assets/hlsl/tex.v.hlsl".
    const QString base = programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/');
    std::optional<QString> vertex = readText(base + vertexShaderAsset);
    if (!vertex) {
        qWarning() << "shader asset missing:" << base + vertexShaderAsset;
        // Each shader needs the vertex source, so without it none is registered.
        return;
    }
    for (const char* name : registeredShaderNames) {
        const QString path = base + pixelShaderAsset(QString::fromLatin1(name));
        std::optional<QString> pixel = readText(path);
        if (!pixel) {
            qWarning() << "shader asset missing:" << path;
            continue;
        }
        GsDevice::addShader(QString::fromLatin1(name), *vertex, *pixel);
    }
}

} // namespace quelm
