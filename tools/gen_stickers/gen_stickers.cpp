// gen_stickers <runtime folder>
// Writes the program's sticker library into <runtime folder>/assets/images/gif: four kinds
// of animated GIF in six variants each, and ten Lottie animations. A file whose content is
// already right is left alone, so the build does not see it change.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

#include "gif_writer.h"
#include "sticker_gifs.h"
#include "sticker_lottie.h"

namespace {

bool writeIfChanged(const QString& path, const QByteArray& bytes) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "gen_stickers: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_stickers <runtime folder>\n");
        return 2;
    }
    const QDir root(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("assets/images/gif")));
    bool ok = true;
    for (const QString& kind : gen_stickers::gifKinds()) {
        for (int variant = 1; variant <= 6; ++variant) {
            const QString path = root.filePath(QStringLiteral("%1/%1_%2.gif").arg(kind).arg(variant));
            const QByteArray gif =
                gen_stickers::encodeGif(gen_stickers::gifFrames(kind, variant), gen_stickers::kGifDelayCentiseconds);
            ok = writeIfChanged(path, gif) && ok;
        }
    }
    for (const QString& name : gen_stickers::lottieNames()) {
        ok = writeIfChanged(root.filePath(QStringLiteral("json/%1.json").arg(name)), gen_stickers::lottieJson(name)) && ok;
    }
    return ok ? 0 : 1;
}
