// The sticker page: cells appearing while the library is read, a sticker playing only while the
// pointer rests on it (Lottie through rlottie, GIF through QMovie), the still otherwise, the
// stand-in for a still that cannot be read, and the drag of a sticker.
#include <QDrag>

#include "resource_support.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/resource/resource_sticker_page.h"
#include "tressel/ui/widget/resource/sticker_list.h"

namespace tressel::test {
namespace {

// Writes a three-sticker library into a temporary folder, lets a new model scan it and watches the
// sticker list fill, play and start drags. The library, and any prepared still, must be on disk
// before the model is created, as its scan begins there. Except where the filling itself is
// watched, the tests wait for the scan to end before they look up cells. Pointer events go
// straight to the list's viewport, and a replaced runner catches the drag.
class StickerPageTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        (void)QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 5000);
        folder = ResourceModel::stickerFolder();
        writeStickerLibrary(folder);
    }
    // A new model reads the library; the page shows it from the start.
    StickerList* showPage() {
        // Returns while the scan may still be running, so callers wait for its end before using
        // indexes.
        models.resource = ResourceModel::create();
        auto* page = show(new ResourceStickerPage(models.resource), {600, 440});
        return page->list();
    }
    // Looks stickers up by name, so the tests do not depend on the order in which the scan
    // delivers them. An absent name gives -1.
    int indexOf(StickerList* list, const QString& name) {
        for (int i = 0; i < list->stickers().size(); ++i)
            if (list->stickers()[i]->name == name) return i;
        return -1;
    }
    QPoint centre(StickerList* list, int index) { return list->cellRectInView(index).center().toPoint(); }

    QString folder;
};

TEST_F(StickerPageTest, CellsAppearAsTheLibraryIsReadAndTheFirstStayTheSame) {
    models.resource = ResourceModel::create();
    auto* page = new ResourceStickerPage(models.resource);
    StickerList* list = page->list();
    // Taken before the event loop runs again, so the first entry is the list's size before any
    // sticker arrived.
    std::vector<int> counts{int(list->stickers().size())};
    std::vector<GifView*> firsts;
    // Slots run in the order they were connected, so anything the page connected while it was
    // built has already handled the change. With `list` as the context, the connection ends with
    // the list.
    QObject::connect(models.resource.get(), &ResourceModel::changed, list, [&] {
        counts.push_back(int(list->stickers().size()));
        // There is no view for cell 0 until the first sticker is in.
        if (list->gifView(0)) firsts.push_back(list->gifView(0));
    });
    show(page, {600, 440});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 20000));
    EXPECT_EQ(counts.front(), 0) << "the page was there before the first sticker";
    EXPECT_EQ(counts.back(), 3);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    // Three different sizes are enough, such as 0, 1, 3. A list filled in one go would give only 0
    // and 3 and fail.
    EXPECT_GE(std::set<int>(counts.begin(), counts.end()).size(), 3u) << "one sticker at a time";
    ASSERT_FALSE(firsts.empty());
    // Compares addresses: rebuilding the first cell on a later change would show up as another
    // pointer.
    EXPECT_TRUE(std::all_of(firsts.begin(), firsts.end(), [&](GifView* v) { return v == firsts.front(); }))
        << "cells already shown are kept";
    EXPECT_EQ(list->geometry().count, 3);
    EXPECT_LE(list->geometry().cell.width(), 50);
}

TEST_F(StickerPageTest, AStickerPlaysOnlyWhileThePointerRestsOnIt) {
    StickerList* list = showPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 20000));
    settle();
    const int wave = indexOf(list, "wave");
    const int blink = indexOf(list, "blink");
    ASSERT_GE(wave, 0);
    ASSERT_GE(blink, 0);
    GifView* lottieView = list->gifView(wave);
    GifView* gifView = list->gifView(blink);
    // Taken before any hover, as the reference for both the playing and the stopped picture.
    const QImage still = lottieView->still().toImage();

    hover(list->viewport(), centre(list, wave));
    EXPECT_EQ(lottieView->player(), GifView::Player::lottie);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lottieView->framesShown() >= 5; }, 5000)) << "it keeps drawing";
    EXPECT_NE(lottieView->currentPicture().toImage(), still);

    hover(list->viewport(), centre(list, blink));
    // Checked without a wait, so moving to another cell has to stop the old player while the event
    // is handled.
    EXPECT_EQ(lottieView->player(), GifView::Player::none) << "left: stopped and freed";
    EXPECT_EQ(lottieView->currentPicture().toImage(), still);
    EXPECT_EQ(gifView->player(), GifView::Player::movie);
    // Six frames make one round, so reaching eight takes a second one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gifView->framesShown() >= 8; }, 5000)) << "past its six frames: looping";

    // No real pointer leaves the offscreen window, so the event is made by hand.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_EQ(gifView->player(), GifView::Player::none);
    EXPECT_FALSE(gifView->hovered());
    EXPECT_EQ(gifView->currentPicture().toImage(), gifView->still().toImage());
}

TEST_F(StickerPageTest, AStillThatCannotBeReadShowsTheNoThumbnailPicture) {
    // In place before showPage() creates the model, so the scan meets a still under the expected
    // name that does not decode.
    ASSERT_TRUE(writeFile(folder + "/json/spin_cache.png", "not a picture"));
    StickerList* list = showPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 20000));
    GifView* view = list->gifView(indexOf(list, "spin"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->still().toImage(),
              assetPixmap("assets/images/resource/thumbnail_none.png").toImage());
}

TEST_F(StickerPageTest, ADragCarriesTheStickerWithItsStillAtFortyFive) {
    StickerList* list = showPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 20000));
    settle();
    const int blink = indexOf(list, "blink");
    // Shared ownership keeps the resource for the checks after the drag and its mime data are
    // gone.
    std::shared_ptr<DraggableEditResource> carried;
    QSize picture;
    QPoint hotSpot;
    const ResourceDragRunner previous = setResourceDragRunner([&](QDrag& drag) {
        carried = draggedResource(drag.mimeData());
        picture = drag.pixmap().size();
        hotSpot = drag.hotSpot();
        return Qt::CopyAction;
    });
    // Pressing 6 right of and 9 below the cell's corner must give the hot spot (6, 9), so the
    // picture stays under the pointer where it was grabbed.
    dragFrom(list->viewport(), list->cellRectInView(blink).topLeft().toPoint() + QPoint(6, 9));
    // Restored before the checks, since the lambda writes to locals of this test.
    setResourceDragRunner(previous);
    EXPECT_EQ(carried, list->stickers()[blink]);
    EXPECT_EQ(picture, QSize(45, 45));
    EXPECT_EQ(hotSpot, QPoint(6, 9));
}

} // namespace
} // namespace tressel::test
