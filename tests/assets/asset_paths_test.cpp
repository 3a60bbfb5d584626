// Every asset path the program's sources name must exist in the runtime folder and load.
// The paths are collected from the sources themselves, so a new asset cannot be forgotten;
// paths the program builds (the transition icons) are asked of the code that builds them.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "tressel/ui/widget/resource/resource_transition_page.h"

namespace {

QSet<QString> namedAssetPaths() {
    QSet<QString> paths;
    const QRegularExpression literal(QStringLiteral("\"(assets/[A-Za-z0-9_+./ -]+\\.[a-z0-9]+)\""));
    for (const char* sub : {"tressel", "quelm", "platform", "sorbel"}) {
        QDirIterator it(QStringLiteral(TRESSEL_SOURCE_DIR "/") + sub, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = literal.globalMatch(text); m.hasNext();) paths.insert(m.next().captured(1));
        }
    }
    for (const auto& transition : tressel::transitionResources()) paths.insert(transition->icon);
    return paths;
}

} // namespace

TEST(Assets, EveryNamedAssetExistsAndLoads) {
    const QSet<QString> paths = namedAssetPaths();
    ASSERT_FALSE(paths.isEmpty()) << "no asset path found in the sources";
    for (const QString& rel : paths) {
        const QString path = QStringLiteral(TRESSEL_RUNTIME_DIR "/") + rel;
        SCOPED_TRACE(rel.toStdString());
        ASSERT_TRUE(QFile::exists(path)) << "missing asset " << rel.toStdString();
        if (rel.endsWith(".png") || rel.endsWith(".gif") || rel.endsWith(".ico")) {
            QImageReader reader(path);
            QImage image = reader.read();
            EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
        } else if (rel.endsWith(".json")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QJsonParseError error;
            QJsonDocument::fromJson(f.readAll(), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        } else {
            EXPECT_GT(QFileInfo(path).size(), 0);
        }
    }
}
