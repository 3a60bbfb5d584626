// The drag payload: what a drop target gets back from the data a drag carries.
#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/parts/resource_drag.h"

using namespace tressel;

// Builds drag payloads and reads them back through draggedResource() and draggedHotSpot(), which
// accept either the ResourceDrag itself or other mime data holding the uuid of a drag that is
// still alive. Plain QMimeData objects stand for copies, so whatever they yield must come from the
// live drag. The later tests cover foreign data, two drags sharing one uuid, and a drag started
// through a replaced runner.
TEST(ResourceDragTest, ATargetGetsTheResourceAndHotSpotByCastOrByTheUuidOfALiveDrag) {
    auto sticker = std::make_shared<StickerData>("a", "/s/a.gif", "/s/a_cache.png", 1000, 45, 45);
    auto drag = std::make_unique<ResourceDrag>(sticker, QPoint(7, 9));

    EXPECT_EQ(draggedResource(drag.get()), sticker);
    EXPECT_EQ(draggedHotSpot(drag.get()), QPoint(7, 9));

    // A copy of the data (as a platform may hand over) still finds the live drag.
    QMimeData copy;
    // Only the uuid bytes are copied; the resource and the hot spot are not in `copy`.
    copy.setData(ResourceDrag::mimeType, drag->data(ResourceDrag::mimeType));
    EXPECT_EQ(draggedResource(&copy), sticker);
    EXPECT_EQ(draggedHotSpot(&copy), QPoint(7, 9));

    // Once the drag ended, its uuid means nothing any more.
    drag.reset();
    EXPECT_EQ(draggedResource(&copy), nullptr);
    EXPECT_EQ(draggedHotSpot(&copy), QPoint());
}

TEST(ResourceDragTest, AnythingElseGivesNull) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/clip.mp4")});
    QMimeData text;
    // Shaped like a uuid but stored as plain text, not under the drag's mime type, so it must not
    // be looked up.
    text.setText("{00000000-0000-0000-0000-000000000000}");
    QMimeData unknownUuid;
    unknownUuid.setData(ResourceDrag::mimeType, "{not-a-live-drag}");
    // A real ResourceDrag without a resource: its hot spot (1, 1) must not come through either,
    // and (0, 0) is expected.
    ResourceDrag empty(nullptr, QPoint(1, 1));

    for (const QMimeData* data : {static_cast<const QMimeData*>(nullptr), static_cast<const QMimeData*>(&files),
                                  static_cast<const QMimeData*>(&text), static_cast<const QMimeData*>(&unknownUuid),
                                  static_cast<const QMimeData*>(&empty)}) {
        EXPECT_EQ(draggedResource(data), nullptr);
        EXPECT_EQ(draggedHotSpot(data), QPoint());
    }
}

TEST(ResourceDragTest, TwoDragsOfOneResourceKeepTheLaterOneLiveUntilItEnds) {
    auto transition = std::make_shared<TransitionData>("Cross", "over_cross", "assets/images/transition/over_cross.png");
    auto first = std::make_unique<ResourceDrag>(transition, QPoint(1, 1));
    auto second = std::make_unique<ResourceDrag>(transition, QPoint(2, 2));
    QMimeData copy;
    copy.setData(ResourceDrag::mimeType, transition->uuid.toUtf8());
    // Both drags carry the resource's own uuid, so the lookup has to choose, and the later one
    // wins.
    EXPECT_EQ(draggedHotSpot(&copy), QPoint(2, 2));
    // The earlier drag ending must not forget the later one.
    first.reset();
    EXPECT_EQ(draggedResource(&copy), transition);
    second.reset();
    EXPECT_EQ(draggedResource(&copy), nullptr);
}

TEST(ResourceDragTest, AStartedDragCarriesItsPictureAndHotSpotAndIsLiveOnlyWhileItRuns) {
    auto sticker = std::make_shared<StickerData>("b", "/s/b.json", "/s/b_cache.png", 500, 45, 45);
    QWidget source;
    QPixmap picture(45, 45);
    picture.fill(Qt::red);
    QByteArray uuid;
    // The runner takes the place of the blocking platform drag and is called inside
    // startResourceDrag(), while the drag is live.
    const ResourceDragRunner previous = setResourceDragRunner([&](QDrag& drag) {
        EXPECT_EQ(draggedResource(drag.mimeData()), sticker);
        EXPECT_EQ(draggedHotSpot(drag.mimeData()), QPoint(3, 4));
        EXPECT_EQ(drag.pixmap().size(), QSize(45, 45));
        EXPECT_EQ(drag.hotSpot(), QPoint(3, 4));
        uuid = drag.mimeData()->data(ResourceDrag::mimeType);
        return Qt::CopyAction;
    });
    EXPECT_EQ(startResourceDrag(&source, sticker, picture, QPoint(3, 4)), Qt::CopyAction);
    // Put back before the ASSERT, which can leave the test early; the lambda refers to this test's
    // locals.
    setResourceDragRunner(previous);
    // Without this, an empty uuid would make the null result below prove nothing.
    ASSERT_EQ(uuid, sticker->uuid.toUtf8());
    QMimeData copy;
    copy.setData(ResourceDrag::mimeType, uuid);
    EXPECT_EQ(draggedResource(&copy), nullptr) << "the drag ended with the runner";
}
