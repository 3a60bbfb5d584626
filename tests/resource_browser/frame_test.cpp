// The browser's frame: the material tab first, each tab showing its page, a page's state going
// with it, and the tab surviving the browser being replaced by a property panel and back.
#include <QSignalSpy>

#include "resource_support.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/ui/widget/resource/resource_sticker_page.h"
#include "tressel/ui/widget/resource/resource_transition_page.h"
#include "tressel/ui/widget/resource/resource_work_page.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"

namespace tressel::test {
namespace {

class BrowserFrameTest : public ResourceTest {
protected:
    // Takes the place in the column, counted from 0 at the material tab, not a ResourcePageIndex
    // value. It settles before returning, so callers can check the new page straight away but must
    // fetch page() again.
    void clickTab(ResourceWidget* browser, int position) {
        click(browser->tabColumn(), ResourceWidget::tabRect(position).center());
        settle();
    }
};

TEST_F(BrowserFrameTest, StartsOnMaterialsAndEachTabShowsItsPage) {
    ResourceWidget* browser = showBrowser();
    EXPECT_EQ(browser->objectName(), "ResourceWidget");
    EXPECT_EQ(models.appModel->resourcePage(), ResourcePageIndex::material);
    EXPECT_TRUE(qobject_cast<ResourceMaterialPage*>(browser->page()));
    EXPECT_EQ(browser->tabColumn()->width(), 112);

    struct Case {
        int position;
        ResourcePageIndex tab;
        const char* page;
        const char* label;
    };
    // Material comes last because the browser starts on it: placed first, its click would change
    // nothing. At the end it is a real switch back from the works tab.
    const Case cases[] = {
        {1, ResourcePageIndex::transition, "ResourceTransitionPage", "转场"},
        {2, ResourcePageIndex::gif, "ResourceStickerPage", "贴纸"},
        {3, ResourcePageIndex::works, "ResourceWorkPage", "作品"},
        {0, ResourcePageIndex::material, "ResourceMaterialPage", "素材"},
    };
    for (const Case& c : cases) {
        clickTab(browser, c.position);
        EXPECT_EQ(models.appModel->resourcePage(), c.tab) << c.page;
        EXPECT_EQ(browser->page()->objectName(), c.page);
        EXPECT_TRUE(browser->page()->isVisible());
        EXPECT_EQ(browser->_getIndexTableText(c.tab), QString::fromUtf8(c.label));
        // The page fills what the 112 wide tab column leaves of a 700 x 440 browser: x from 112,
        // 588 wide, at full height.
        EXPECT_EQ(browser->page()->geometry(), QRect(112, 0, 700 - 112, 440)) << "beside the tab column";
    }
    // The current tab again: the model hears it, the page (and what it holds) stays.
    QWidget* page = browser->page();
    // Created after the loop, so it counts only signals from the click below. At least one is
    // required, since the number per click isn't part of what is tested.
    QSignalSpy changed(models.appModel.get(), &AppModel::changed);
    clickTab(browser, 0);
    EXPECT_GE(changed.count(), 1);
    // Compares the widget's address: the same page object must still be there, not a new one of
    // the same kind.
    EXPECT_EQ(browser->page(), page);
}

TEST_F(BrowserFrameTest, AnotherTabDropsThePageWithItsSelectionAndZoom) {
    auto material = std::make_shared<EditImageData>("/pictures/a.png", std::make_shared<const QImage>(4, 4, QImage::Format_RGBA8888));
    ChangeStack::instance().add(std::make_shared<AddMaterialChange>(models.resource, material));
    ResourceWidget* browser = showBrowser();
    auto* page = qobject_cast<ResourceMaterialPage*>(browser->page());
    ASSERT_TRUE(page);
    // Brings the added material into the list directly instead of waiting for it, so that cell 0
    // exists when it is clicked.
    page->list()->_applyModel();
    click(page->list()->viewport(), page->list()->cellRectInView(0).center().toPoint());
    page->_setZoomStep(2);
    // Makes sure there is a selection to lose; without it the empty selection checked on the fresh
    // page would prove nothing.
    ASSERT_EQ(page->selection().items.size(), 1);
    // A QPointer turns null when its widget is destroyed, so the wait below sees the actual
    // deletion and not just a hidden page. The raw page pointer must not be used after the tab
    // click.
    QPointer<QWidget> old(page);

    clickTab(browser, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !old; }, 2000)) << "the old page goes";
    clickTab(browser, 0);
    auto* fresh = qobject_cast<ResourceMaterialPage*>(browser->page());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->selection().items.isEmpty());
    EXPECT_EQ(fresh->zoomStep(), 0);
    // 95 x 75 is the cell size at zoom step 0, so the step is back in the layout as well as in the
    // reported number.
    EXPECT_EQ(fresh->list()->cellSize(), QSizeF(95, 75));
}

// The main window's pane: the browser gives way to a property panel and comes back on its tab.
TEST_F(BrowserFrameTest, APanelRoundTripKeepsTheTab) {
    HomeServices home;
    home.resource = services();
    auto* view = new HomeWidget(models, nullptr, home);
    show(view, {1280, 760});
    auto* browser = qobject_cast<ResourceWidget*>(view->leftPane());
    ASSERT_TRUE(browser);
    // Leaves the starting tab first: a browser that came back on its default material tab would
    // otherwise pass.
    clickTab(browser, 2);
    ASSERT_EQ(browser->page()->objectName(), "ResourceStickerPage");

    auto slice = std::make_shared<EditImageSlice>(5000, DecodedImage(), QStringLiteral("/p/a.png"), 0);
    models.viewport->setEditingSlice(slice);
    settle();
    // The cast gives null for a widget of another type, so this checks only that the browser has
    // left the pane, not which panel took over.
    EXPECT_FALSE(qobject_cast<ResourceWidget*>(view->leftPane())) << "the panel in its place";
    models.viewport->setEditingSlice(nullptr);
    settle();
    // Looked up afresh, because the browser in the pane now may be a different object; the earlier
    // pointer isn't used once the panel has been shown.
    auto* back = qobject_cast<ResourceWidget*>(view->leftPane());
    ASSERT_TRUE(back);
    // Position 2 in the column is the gif tab, so index, page type and visibility must all agree
    // with the click made before the panel appeared.
    EXPECT_EQ(back->pageIndex(), ResourcePageIndex::gif);
    EXPECT_EQ(back->page()->objectName(), "ResourceStickerPage");
    EXPECT_TRUE(back->page()->isVisible());
}

} // namespace
} // namespace tressel::test
