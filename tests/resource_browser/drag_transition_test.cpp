// Dragging out of the pages (the one payload with the page's resource, its picture and the press
// point in the cell) and the transition page (order, names in both languages, the orange frame,
// the icons).
#include <QDrag>
#include <QImage>

#include "resource_support.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/ui/widget/resource/resource_transition_page.h"
#include "tressel/ui/widget/resource/transition_list.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"

namespace tressel::test {
namespace {

// What the drags that run meanwhile carried.
struct DragRecorder {
    // Values are copied out while the runner still has the drag, so a test can compare them after
    // dragFrom has returned without touching the QDrag or its mime data. The press point is kept
    // twice: hotSpot comes from the QDrag, payloadHotSpot from the mime data, and the two can
    // differ.
    struct Seen {
        std::shared_ptr<DraggableEditResource> resource;
        QSize picture;
        QPoint hotSpot;
        QPoint payloadHotSpot;
    };
    DragRecorder() {
        // The lambda captures this, so the recorder has to stay alive and in place for as long as
        // it is installed. setResourceDragRunner hands back the runner it replaces, which is kept
        // for the destructor.
        previous = setResourceDragRunner([this](QDrag& drag) {
            seen.push_back({draggedResource(drag.mimeData()), drag.pixmap().size(), drag.hotSpot(),
                            draggedHotSpot(drag.mimeData())});
            // The answer stands in for a finished drop: the test goes on at once with no drop
            // target taking part.
            return Qt::CopyAction;
        });
    }
    // Puts the earlier runner back, so later drags don't call into a destroyed recorder. Nested
    // recorders would have to end in reverse order, as locals do.
    ~DragRecorder() { setResourceDragRunner(previous); }
    ResourceDragRunner previous;
    std::vector<Seen> seen;
};

using DragTest = ResourceTest;

TEST_F(DragTest, AMaterialDragCarriesTheMaterialAtNinetyTwoByFortyEightHeldWhereItWasPressed) {
    // The source pictures are 8 x 8, so the 92 x 48 expected below can't simply be the size of the
    // material's own image.
    auto a = std::make_shared<EditImageData>("/p/a.png", std::make_shared<const QImage>(8, 8, QImage::Format_RGBA8888));
    auto b = std::make_shared<EditImageData>("/p/b.png", std::make_shared<const QImage>(8, 8, QImage::Format_RGBA8888));
    ChangeStack::instance().addGroup({std::make_shared<AddMaterialChange>(models.resource, a),
                                      std::make_shared<AddMaterialChange>(models.resource, b)});
    auto* page = show(new ResourceMaterialPage(models, services()));
    _MaterialList* list = page->list();
    // The cells are used by index from here on, so both materials must have reached the list
    // first; the wait keeps the event loop running for up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->materials().size() == 2; }, 5000));
    // Selects cell 0 so that the drag starts from a cell outside the selection. Otherwise a drag
    // that carried the selection would pass as well.
    click(list->viewport(), list->cellRectInView(0).center().toPoint());

    DragRecorder drags;
    const QRectF cell = list->cellRectInView(1);
    // The press lies 20 right of and 11 below the corner of cell 1, and both hot spots must give
    // back this same (20, 11), relative to the cell and not to the viewport.
    dragFrom(list->viewport(), cell.topLeft().toPoint() + QPoint(20, 11));
    // Ends the gesture away from the press point. The checks after it also show that the release
    // neither starts a second drag nor alters the selection.
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton);
    ASSERT_EQ(drags.seen.size(), 1u);
    // Compares shared pointers: the payload must hold the very object that was added, not an equal
    // copy.
    EXPECT_EQ(drags.seen[0].resource, b) << "the dragged cell, whatever was selected";
    EXPECT_EQ(drags.seen[0].picture, QSize(92, 48));
    EXPECT_EQ(drags.seen[0].hotSpot, QPoint(20, 11));
    EXPECT_EQ(drags.seen[0].payloadHotSpot, QPoint(20, 11));
    EXPECT_EQ(page->selection().items, QList<EditMaterialDataPtr>({b})) << "the drag selects it alone";
}

TEST_F(DragTest, ATransitionDragCarriesItsTransitionAndMovesTheFrame) {
    auto* page = show(new ResourceTransitionPage());
    TransitionList* list = page->list();
    EXPECT_EQ(list->selectedIndex(), -1);
    click(list->viewport(), list->cellRectInView(2).center().toPoint());
    EXPECT_EQ(list->selectedIndex(), 2);
    click(list->viewport(), list->cellRectInView(5).center().toPoint());
    EXPECT_EQ(list->selectedIndex(), 5);

    // Installed only after the two clicks, so the single record expected below belongs to the drag
    // alone.
    DragRecorder drags;
    dragFrom(list->viewport(), list->cellRectInView(8).topLeft().toPoint() + QPoint(30, 12));
    ASSERT_EQ(drags.seen.size(), 1u);
    // The record holds the base type. The cast gives null for any other kind of resource, and the
    // assertion then stops the test before id is read.
    auto transition = std::dynamic_pointer_cast<TransitionData>(drags.seen[0].resource);
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->id, "over_black");
    EXPECT_EQ(drags.seen[0].picture, QSize(92, 48));
    EXPECT_EQ(drags.seen[0].hotSpot, QPoint(30, 12));
    EXPECT_EQ(list->selectedIndex(), 8) << "the drag moves the frame";

    // The frame is drawn orange around the selected cell only.
    const QImage shot = list->viewport()->grab().toImage();
    // A point on the cell's outermost left column, 10 down from the top, so it falls on the side
    // of the frame and clear of the corner. View coordinates are used directly as image pixels,
    // which needs a device pixel ratio of 1.
    const QPoint selectedEdge = list->cellRectInView(8).topLeft().toPoint() + QPoint(0, 10);
    // Cell 2 was selected by the first click, so this also shows that the frame doesn't stay
    // behind on an earlier selection.
    const QPoint otherEdge = list->cellRectInView(2).topLeft().toPoint() + QPoint(0, 10);
    EXPECT_EQ(shot.pixelColor(selectedEdge), QColor(245, 166, 35));
    EXPECT_NE(shot.pixelColor(otherEdge), QColor(245, 166, 35));
}

TEST_F(DragTest, TheTransitionsComeInTheirOrderNamedInTheRunningLanguage) {
    // The three tables run in parallel: index 8 is over_black, Overlap_Black and 黑场过渡. A change of
    // order has to be made in all of them, and the drag test above relies on index 8 too.
    const char* ids[] = {"clip_banding", "clip_box",   "clip_circle", "clip_cross", "clip_herase",
                         "clip_open",    "clip_radial", "clip_winshades", "over_black", "over_cross",
                         "over_white",   "scale_boxes", "scale_in",    "trans_move"};
    const char* english[] = {"Band Wipe",      "Iris Box",      "Iris Circle",   "Iris Cross",    "Lateral Erase",
                             "Barn Doors",     "Radial Wipe",   "Venetian Blinds", "Overlap_Black", "Overlap_Cross",
                             "Overlap_White",  "Scale_Boxes",   "Iris Centre",   "Translation"};
    const char* chinese[] = {"带状擦除", "盒状划像", "圆划像",   "交叉划像", "横向擦除", "双侧平推开", "径向擦除",
                             "百叶窗",   "黑场过渡", "交叉叠化", "白场过渡", "缩放框",   "中心扩散",   "平移"};
    for (const char* language : {"zh", "en"}) {
        useLanguage(QString::fromLatin1(language));
        // Fetched again after each language switch, because the names are expected in the language
        // running at that moment.
        const auto transitions = transitionResources();
        ASSERT_EQ(transitions.size(), 14);
        for (int i = 0; i < 14; ++i) {
            EXPECT_EQ(transitions[i]->id, ids[i]);
            // Wrapping one side in std::string compares the text; two bare char pointers would
            // compare addresses.
            EXPECT_EQ(transitions[i]->name, QString::fromUtf8(language == std::string("en") ? english[i] : chinese[i]));
            EXPECT_EQ(transitions[i]->icon, QStringLiteral("assets/images/transition/") + ids[i] + ".png");
        }
    }
}

TEST_F(DragTest, TheFourteenIconsLoadAndShowTheirTransitionsApart) {
    // Equal pictures collapse into one entry, so the set reaches 14 only if no two icons have the
    // same pixels.
    QSet<QByteArray> distinct;
    for (const auto& transition : transitionResources()) {
        // One common format makes the bytes comparable. At four bytes a pixel the rows have no
        // padding, so only pixel values enter the comparison.
        const QImage icon = assetPixmap(transition->icon).toImage().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(icon.isNull()) << transition->icon.toStdString();
        // This constructor copies the bytes, so the entry outlives icon, which ends with each turn
        // of the loop.
        distinct.insert(QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()));
    }
    EXPECT_EQ(distinct.size(), 14) << "every transition draws its own picture";
}

} // namespace
} // namespace tressel::test
