// The local sticker library: the scan of the folder "gif" (sub-folders, only the endings a
// project reads back as stickers, GIF and Lottie lengths and sizes, preview pictures made once,
// damaged and oversized files skipped) and the GIF and Lottie preview frames.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "media_support.h"
#include "support/ffmpeg_run.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/resource_model.h"

namespace tressel::test {
namespace {

// GoogleTest builds a new fixture for each test, so each one has its own TempHome and fills the
// sticker folder itself before it starts a scan.
class StickerScanTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(mediaFiles().gif.isEmpty()); }

    QString folder() const { return ResourceModel::stickerFolder(); }
    // Makes the parent folders first, so a relative path such as "motion/anim.json" works.
    // QFile::copy does not overwrite, so a name that is already there fails the test. A failed
    // assertion here leaves this helper only, and the test body goes on.
    void put(const QString& source, const QString& relative) {
        QDir().mkpath(QFileInfo(folder() + "/" + relative).path());
        ASSERT_TRUE(QFile::copy(source, folder() + "/" + relative)) << relative.toStdString();
    }
    // Files must be in place before this call, because creating the model starts the scan. The
    // wait keeps the event loop running for up to 10 s. After a timeout the test is marked as
    // failed, yet the model is still returned with whatever it has listed so far.
    ResourceModelPtr scanned() {
        auto model = ResourceModel::create();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isScanning(); }, 10000));
        return model;
    }
    // Names carry neither folder nor ending: "motion/anim.json" is found as "anim". The first
    // match wins, and null means that no sticker has the name.
    StickerDataPtr find(const ResourceModel& model, const QString& name) {
        for (const auto& sticker : model.stickers()) {
            if (sticker->name == name) return sticker;
        }
        return nullptr;
    }

    TempHome home;
};

// Six files go in and two come out: the two with upper-case endings, the text file and the damaged
// JSON must neither be listed nor stop the scan from reaching the others.
TEST_F(StickerScanTest, ListsGifAndLottieStickersWithLengthSizeAndPreview) {
    put(mediaFiles().gif, "two.gif");
    put(mediaFiles().lottie, "motion/anim.json");
    put(mediaFiles().gif, "STAR.GIF");
    put(mediaFiles().lottie, "X.JSON");
    ASSERT_TRUE(writeFile(folder() + "/broken.json", "{ not lottie"));
    ASSERT_TRUE(writeFile(folder() + "/notes.txt", "ignored"));
    auto model = scanned();
    ASSERT_EQ(model->stickers().size(), 2);

    auto gif = find(*model, "two");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->path, folder() + "/two.gif");
    EXPECT_EQ(gif->cachePath, folder() + "/two_cache.png");
    // The sum of both frames, 100 + 100 ms.
    EXPECT_EQ(gif->duration, 200);
    EXPECT_EQ(gif->width, 16);
    EXPECT_EQ(gif->height, 16);
    const QImage preview(gif->cachePath);
    ASSERT_FALSE(preview.isNull());
    // Taken at 100 ms: the first frame ends at 100, so the second (blue) frame shows.
    const QColor middle = preview.pixelColor(8, 8);
    // The margin of 100 leaves room for palette rounding and still fails if the red first frame
    // was taken.
    EXPECT_GT(middle.blue(), middle.red() + 100) << "blue, as near as the GIF palette gets";

    auto lottie = find(*model, "anim");
    ASSERT_TRUE(lottie);
    EXPECT_EQ(lottie->path, folder() + "/motion/anim.json");
    EXPECT_EQ(lottie->cachePath, folder() + "/motion/anim_cache.png");
    // 96 frames at 30 fps last 96 / 30 = 3.2 s.
    EXPECT_EQ(lottie->duration, 3200);
    EXPECT_EQ(lottie->width, 64);
    EXPECT_EQ(lottie->height, 48);
    EXPECT_EQ(QImage(lottie->cachePath).size(), QSize(64, 48));

    // A project keeps a sticker only by the exact endings ".gif" and ".json", so no other is listed.
    EXPECT_FALSE(find(*model, "STAR"));
    EXPECT_FALSE(find(*model, "X"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/STAR_cache.png"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/X_cache.png"));

    EXPECT_FALSE(find(*model, "broken"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/broken_cache.png"));
}

TEST_F(StickerScanTest, AnExistingPreviewIsKeptAndTheStickerStillListed) {
    put(mediaFiles().gif, "two.gif");
    // A 3x3 marker cannot be mistaken for a preview of the 16x16 GIF, so the size alone tells
    // whether the file was written again.
    QImage marker(3, 3, QImage::Format_RGBA8888);
    marker.fill(Qt::green);
    ASSERT_TRUE(marker.save(folder() + "/two_cache.png"));
    auto model = scanned();
    ASSERT_EQ(model->stickers().size(), 1);
    EXPECT_EQ(model->stickers()[0]->duration, 200);
    EXPECT_EQ(QImage(folder() + "/two_cache.png").size(), QSize(3, 3)) << "the preview is not made again";
}

TEST_F(StickerScanTest, EachAcceptedStickerPublishesANewList) {
    put(mediaFiles().gif, "a.gif");
    put(mediaFiles().gif, "b.gif");
    put(mediaFiles().lottie, "c.json");
    auto model = ResourceModel::create();
    std::vector<qsizetype> sizes;
    std::vector<const void*> lists;
    // Connected after create() has returned, so the expected list starting at 1 also requires that
    // nothing is published during that call.
    QObject::connect(model.get(), &ResourceModel::changed, [&] {
        sizes.push_back(model->stickers().size());
        lists.push_back(model->stickers().constData());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isScanning(); }, 10000));
    // One signal for each of the three accepted stickers, then a last one that adds none, which is
    // why 3 appears twice.
    EXPECT_EQ(sizes, (std::vector<qsizetype>{1, 2, 3, 3}));
    EXPECT_EQ(model->stickers().size(), 3);
}

TEST_F(StickerScanTest, StickersDeclaringPicturesBeyondTheBoundAreNotListedNorDrawn) {
    // Sides as a file may declare them: overflowing an int once multiplied, tens of gigabytes, a
    // little more than a gigabyte, and one pixel over the bound (the GIF two: ffmpeg makes even sides).
    const int refused[] = {600000000, 100000, 20000, 8193};
    // At four bytes a pixel a square of 20000 needs 1.6 GB and one of 100000 needs 40 GB, while
    // 600000000 x 4 already exceeds the 2147483647 of an int for a single row.
    for (int side : refused) {
        ASSERT_TRUE(writeFile(folder() + QStringLiteral("/side-%1.json").arg(side), lottieJson(side, side, 10)));
    }
    // 8194x2 is only 16388 pixels, so this file is refused for the length of one side and not for
    // its area.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=8194x2:d=0.1", "-frames:v", "1", folder() + "/wide.gif"}));
    // The bound itself is listed. Its preview is there already, so the scan draws no 256 MB.
    ASSERT_TRUE(writeFile(folder() + "/side-8192.json", lottieJson(8192, 8192, 10)));
    QImage marker(3, 3, QImage::Format_RGBA8888);
    marker.fill(Qt::green);
    ASSERT_TRUE(marker.save(folder() + "/side-8192_cache.png"));

    auto model = scanned();
    ASSERT_EQ(model->stickers().size(), 1);
    EXPECT_EQ(model->stickers()[0]->name, "side-8192");
    EXPECT_EQ(model->stickers()[0]->width, 8192);
    EXPECT_EQ(model->stickers()[0]->height, 8192);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/wide_cache.png"));
    for (int side : refused) {
        EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/side-%1_cache.png").arg(side))) << side;
        // Drawing is checked apart from the scan: the JSON itself still parses, and parseSVG
        // answers with no picture instead of trying to allocate one.
        EXPECT_FALSE(EditMaterialReader::parseSVG(EditMaterialReader::parseLottie(lottieJson(side, side, 10)), 0)) << side;
    }
}

// Nothing is put in place first, so the scan has to end by itself with an empty list. The direct
// search of a missing folder must also give an empty result, since run() would pass on anything it
// threw.
TEST_F(StickerScanTest, NoFolderGivesNoStickers) {
    auto model = scanned();
    EXPECT_TRUE(model->stickers().isEmpty());
    EXPECT_TRUE(run(ResourceModel::_findFilesByExtensions(folder() + "/none", {".gif"})).isEmpty());
}

// The frames end at 100, 200 and 250 ms, and each shows from its start up to but not including its
// end: 99 is still red, 100 is already blue. From 250 on the last frame stays, so the animation
// does not start over. An empty frame list gives no picture.
TEST(StickerPreview, GifFrameByTime) {
    QImage red(2, 2, QImage::Format_RGBA8888), blue(2, 2, QImage::Format_RGBA8888), green(2, 2, QImage::Format_RGBA8888);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    green.fill(Qt::green);
    const QList<GifFrame> frames{{red, 100}, {blue, 100}, {green, 50}};
    struct Case {
        std::int64_t time;
        QColor colour;
    };
    for (const Case& c : {Case{0, Qt::red}, Case{99, Qt::red}, Case{100, Qt::blue}, Case{249, Qt::green},
                          Case{250, Qt::green}, Case{10'000, Qt::green}}) {
        auto frame = EditMaterialReader::parseGif(frames, c.time);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->format(), QImage::Format_RGBA8888);
        EXPECT_EQ(frame->pixelColor(0, 0), c.colour) << "time " << c.time;
    }
    EXPECT_FALSE(EditMaterialReader::parseGif({}, 0));
}

TEST(StickerPreview, LottieLengthSizeAndDrawing) {
    auto composition = EditMaterialReader::parseLottie(lottieJson(64, 48, 96));
    EXPECT_EQ(EditMaterialReader::lottieDurationMs(composition), 3200);
    EXPECT_EQ(EditMaterialReader::lottieSize(composition), QSize(64, 48));
    auto start = EditMaterialReader::parseSVG(composition, 0);
    // Half of the 3200 ms, so the solid has gone half of the way to (64, 48) and its corner is at
    // (32, 24). It is 16x16 and covers 32..48 by 24..40: pixel (34, 26) lies inside it and pixel
    // (2, 2) is empty again.
    auto middle = EditMaterialReader::parseSVG(composition, 1600);
    ASSERT_TRUE(start && middle);
    EXPECT_EQ(middle->size(), QSize(64, 48));
    EXPECT_EQ(middle->format(), QImage::Format_RGBA8888);
    // The solid moves from the top-left corner towards the bottom-right one.
    EXPECT_GT(start->pixelColor(2, 2).alpha(), 200);
    EXPECT_EQ(middle->pixelColor(2, 2).alpha(), 0);
    EXPECT_GT(middle->pixelColor(34, 26).red(), 200);
    // Broken JSON throws, unlike an oversized picture, which parses and is refused when drawn.
    EXPECT_ANY_THROW(EditMaterialReader::parseLottie("[1, 2"));
}

} // namespace
} // namespace tressel::test
