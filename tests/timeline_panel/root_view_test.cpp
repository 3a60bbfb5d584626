// The thumbnails of dropped videos belong to the root view's run: they go when it goes.
#include <QImage>

#include "shell_support.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"

namespace tressel::test {
namespace {

TEST_F(ShellTest, TheRootViewEmptiesTheDroppedVideosThumbnailsWhenItGoes) {
    startApp();
    QImage picture(8, 8, QImage::Format_RGBA8888);
    picture.fill(Qt::green);
    VideoThumbnailManager::imageCache.insert(QStringLiteral("/media/dropped.mp4"), picture);
    settle();
    EXPECT_EQ(VideoThumbnailManager::imageCache.size(), 1);
    appWindow()->setContent(nullptr);
    root = nullptr;
    editApp = nullptr;
    EXPECT_TRUE(VideoThumbnailManager::imageCache.isEmpty());
}

} // namespace
} // namespace tressel::test
