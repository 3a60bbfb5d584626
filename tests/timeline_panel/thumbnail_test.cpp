// Video thumbnails of the slice views through the shared reader, against the gmock host: one
// host read per path for requests made together, in the order asked; failures kept for the
// run; a dropped video's picture shown without a read; a manager disposed while the host reads
// ignores the late answer, which the next view still gets from the reader.
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_dorv_host.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/track/edit_slice_painter.h"
#include "tressel/ui/widget/track/video_thumbnail_reader.h"

namespace tressel::test {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::Return;

std::optional<dorv::ThumbnailAnswer> answer(QColor colour, int width = 32, int height = 18) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    dorv::ThumbnailAnswer a;
    a.width = width;
    a.height = height;
    a.stride = int(image.bytesPerLine());
    a.pixel = QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    return a;
}

QColor centreOf(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

class Thumbnails : public ::testing::Test {
protected:
    // The reader keeps its answers for the run: every test reads paths of its own.
    static QString path(const char* name) {
        return QStringLiteral("/thumbnails/%1/%2.mp4")
            .arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()),
                 QString::fromUtf8(name));
    }
    static SlicePaintData videoRecord(const QString& p) {
        SlicePaintData data;
        data.paintType = PaintType::video;
        data.path = p;
        data.isExists = true;
        data.rect = QRectF(0, 0, 200, 39.2);
        data.thumbWidth = 60;
        data.thumbHeight = 34;
        return data;
    }
    static std::optional<QImage> result(const QFuture<std::optional<QImage>>& future) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
        return future.isFinished() ? future.result() : std::nullopt;
    }

    _VideoThumbnailReaderSingleton& reader = _VideoThumbnailReaderSingleton::instance();
    ScopedFakeHost fake;
};

TEST_F(Thumbnails, RequestsMadeTogetherReadEachPathOnceInTheOrderAsked) {
    const QString first = path("first"), second = path("second");
    {
        InSequence order;
        EXPECT_CALL(*fake, readThumbnail(first)).WillOnce(Return(ready(answer(Qt::red))));
        EXPECT_CALL(*fake, readThumbnail(second)).WillOnce(Return(ready(answer(Qt::green))));
    }
    const auto a = reader.read(first);
    const auto b = reader.read(second);
    const auto c = reader.read(first); // still queued: answered from the cache when its turn comes
    // Nothing is read inside the call: the reads wait for their turns of the event loop.
    EXPECT_FALSE(a.isFinished());
    EXPECT_EQ(reader.pendingCount(), 3u);
    const auto ra = result(a), rb = result(b), rc = result(c);
    ASSERT_TRUE(ra && rb && rc);
    EXPECT_EQ(centreOf(*ra), QColor(Qt::red));
    EXPECT_EQ(centreOf(*rb), QColor(Qt::green));
    EXPECT_EQ(centreOf(*rc), QColor(Qt::red));
    // A later view is answered at once.
    const auto later = reader.read(second);
    EXPECT_TRUE(later.isFinished());
    EXPECT_EQ(centreOf(*later.result()), QColor(Qt::green));
}

TEST_F(Thumbnails, AFailureIsKeptForTheRunAndNeverRetried) {
    const QString broken = path("broken"), empty = path("empty");
    EXPECT_CALL(*fake, readThumbnail(broken)).WillOnce(Return(failed<std::optional<dorv::ThumbnailAnswer>>()));
    EXPECT_CALL(*fake, readThumbnail(empty)).WillOnce(Return(ready(std::optional<dorv::ThumbnailAnswer>())));
    EXPECT_FALSE(result(reader.read(broken)).has_value());
    EXPECT_FALSE(result(reader.read(empty)).has_value());
    EXPECT_TRUE(reader.isCached(broken));
    // Even once the file is repaired the answer stays: the host is not asked again.
    const auto again = reader.read(broken);
    EXPECT_TRUE(again.isFinished());
    EXPECT_FALSE(again.result().has_value());
}

TEST_F(Thumbnails, APainterShowsItsVideosThumbnailAndFollowsANewPath) {
    const QString first = path("first"), second = path("second");
    EXPECT_CALL(*fake, readThumbnail(first)).WillOnce(Return(ready(answer(Qt::red))));
    EXPECT_CALL(*fake, readThumbnail(second)).WillOnce(Return(ready(answer(Qt::blue))));
    int repaints = 0;
    EditSlicePainter painter(videoRecord(first), 25.6, [&](QRectF) { ++repaints; });
    EXPECT_EQ(painter.thumbnailManager().state(), ThumbnailState::loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return painter.thumbnailManager().state() == ThumbnailState::done; }, 5000));
    EXPECT_GT(repaints, 0);
    EXPECT_EQ(centreOf(painter.thumbnail()), QColor(Qt::red));
    // The same path again reads nothing; another path is loaded.
    painter.setPaintData(videoRecord(first), 25.6);
    painter.setPaintData(videoRecord(second), 25.6);
    EXPECT_TRUE(painter.thumbnail().isNull()); // the old picture is not shown for the new path
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painter.thumbnail().isNull(); }, 5000));
    EXPECT_EQ(centreOf(painter.thumbnail()), QColor(Qt::blue));
}

TEST_F(Thumbnails, ADroppedVideosPictureIsShownWithoutARead) {
    const QString dropped = path("dropped");
    EXPECT_CALL(*fake, readThumbnail(_)).Times(0);
    QImage picture(40, 20, QImage::Format_RGBA8888);
    picture.fill(Qt::yellow);
    VideoThumbnailManager::imageCache.insert(dropped, picture);
    EditSlicePainter painter(videoRecord(dropped), 25.6, {});
    EXPECT_EQ(centreOf(painter.thumbnail()), QColor(Qt::yellow));
    EXPECT_TRUE(painter.thumbnailManager().path().isEmpty()); // the reader was never asked
    EXPECT_EQ(reader.pendingCount(), 0u);
    VideoThumbnailManager::imageCache.remove(dropped);
}

TEST_F(Thumbnails, ADisposedManagerIgnoresALateAnswerThatTheNextViewGets) {
    const QString slow = path("slow");
    QPromise<std::optional<dorv::ThumbnailAnswer>> host;
    host.start();
    bool asked = false;
    EXPECT_CALL(*fake, readThumbnail(slow)).WillOnce([&](const QString&) {
        asked = true;
        return host.future();
    });
    VideoThumbnailManager gone;
    detach([&] { return gone.loadThumbnail(slow); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 5000));
    EXPECT_EQ(gone.state(), ThumbnailState::loading);
    gone.dispose();
    host.addResult(answer(Qt::magenta));
    host.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.isCached(slow); }, 5000));
    QCoreApplication::processEvents(); // the manager's own continuation
    EXPECT_TRUE(gone.image().isNull());
    EXPECT_NE(gone.state(), ThumbnailState::done);

    VideoThumbnailManager next;
    detach([&] { return next.loadThumbnail(slow); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.state() == ThumbnailState::done; }, 5000));
    EXPECT_EQ(centreOf(next.image()), QColor(Qt::magenta));
}

} // namespace
} // namespace tressel::test
