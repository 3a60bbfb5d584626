#pragma once
// The Lottie stickers: small animations of simple shapes, built as Lottie JSON.
#include <QByteArray>
#include <QList>
#include <QString>

namespace gen_stickers {

// The file names (without ".json") of the Lottie stickers, in the order of the library.
QList<QString> lottieNames();
// The JSON text of one of them.
QByteArray lottieJson(const QString& name);

} // namespace gen_stickers
