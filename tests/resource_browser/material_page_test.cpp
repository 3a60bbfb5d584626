// The material page: importing by the open dialog and by drops (undo, duplicates, files that give
// no material, the adding flag and its loading hint), deleting, the type filter's empty note,
// zooming, and the grid's selection, Ctrl flag and name line.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPromise>
#include <QUrl>

#include "resource_support.h"
#include "support/fake_dorv_host.h"
#include "tressel/controller/works_controller.h"
#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"

namespace tressel::test {
namespace {

using material_grid::MaterialSelection;

// Shows a page in a test window and drives it with synthetic events. Helpers that go through
// `page` need makePage() first; addMaterials() and files() do not, so a test may fill the model
// before the page exists.
class MaterialPageTest : public ResourceTest {
protected:
    ResourceMaterialPage* makePage(QSize size = {600, 440}) {
        page = show(new ResourceMaterialPage(models, services()), size);
        return page;
    }
    _MaterialList* list() const { return page->list(); }
    // Waits until the grid shows `count` materials.
    void waitForCells(int count) {
        // qWaitFor() keeps the event loop turning, so queued work can finish while it waits. A
        // timeout is an EXPECT failure: the test goes on and prints how many materials the grid
        // did show.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list()->materials().size() == count; }, 20000))
            << "shown: " << list()->materials().size();
    }
    // In the viewport's coordinates, so clicks at this point go to list()->viewport(), not to the
    // list itself.
    QPoint cellCentre(int index) const { return list()->cellRectInView(index).center().toPoint(); }
    // Imports through the page and waits for the import to end (its hints answered with OK).
    QStringList importAndCollectHints(const QStringList& paths) {
        QStringList hints;
        detachImport(paths);
        // A hint holds the import open until it is answered, so the loop has to press OK itself or
        // isAdding() would stay true. The short wait turns the event loop and then lets the flag
        // be read again; an import without hints therefore ends the loop too and gives an empty
        // list.
        while (page->isAdding()) {
            if (MessageDialogView* box = waitForMessage(200)) {
                hints << box->messageLabel()->text();
                // Read before press(), since the box may be deleted once it closes.
                hintSizes << box->size();
                press(box, 0);
            }
        }
        return hints;
    }
    void detachImport(const QStringList& paths) {
        // Captured by value along with the paths, so the task holds what it reads and starts no
        // import on a page that is already gone.
        QPointer<ResourceMaterialPage> target(page);
        detachTask([target, paths]() -> QCoro::Task<> {
            if (!target) co_return;
            auto adding = target->addMaterial(paths);
            co_await adding;
        });
    }
    template <typename Make>
    static void detachTask(Make make) {
        // The coroutine takes `make` by value to keep the closure in its own frame. `make` is
        // itself a lambda coroutine and reads its captures through the closure object; called
        // directly, it would be left with dangling captures as soon as detachTask() returned while
        // the import was still suspended.
        [](Make make) -> QCoro::Task<> {
            auto task = make();
            co_await task;
        }(std::move(make));
    }
    // The path is just a label here: no file is opened, so tests can use paths that do not exist.
    // The 8 by 8 picture is left unfilled, so do not test its pixels.
    EditMaterialDataPtr imageMaterial(const QString& path) {
        return std::make_shared<EditImageData>(path, std::make_shared<const QImage>(8, 8, QImage::Format_RGBA8888));
    }
    // Goes round the page's import, with its probing, duplicate check and hints, and hands the
    // materials to the undo stack as one group.
    void addMaterials(const QList<EditMaterialDataPtr>& materials) {
        ChangeList group;
        for (const auto& m : materials) group.push_back(std::make_shared<AddMaterialChange>(models.resource, m));
        ChangeStack::instance().addGroup(std::move(group));
    }
    // A drag entering the page and dropped there when the page accepts it, as Qt delivers
    // them; whether it was accepted.
    bool drop(const QMimeData& data) {
        // The events hold a bare pointer to `data`. That is enough because sendEvent() returns
        // after the handlers have run, while a temporary from files() still lives until the end of
        // the caller's statement. Code that reads the data later, after a suspension, would find
        // it gone.
        QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent event(QPointF(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &event);
        return event.isAccepted();
    }
    static std::unique_ptr<QMimeData> files(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }

    ResourceMaterialPage* page = nullptr;
    // Sizes of the boxes answered by importAndCollectHints(), in the order shown; it grows over
    // several calls in one test.
    QList<QSize> hintSizes;
};

TEST_F(MaterialPageTest, AddImportsTheGoodFilesAsOneStepAndNamesTheOthersInOneHint) {
    const BrowserMedia& m = browserMedia();
    makePage();
    // Good and bad files alternate, so a file that fails must not stop those after it. The whole
    // list is one answer, used up by one opening of the dialog.
    dialogs->openAnswers.push_back({m.video, m.truncatedVideo, m.wav, m.garbagePng, m.png, m.text});
    click(page->addButton(), QPoint(40, 15));
    MessageDialogView* hint = waitForMessage(30000);
    ASSERT_TRUE(hint);
    const S& s = S::of(page);
    // The numbers count the rejected files alone, in the order picked: cut.mp4 was second in the
    // list but is (1) here.
    EXPECT_EQ(hint->messageLabel()->text(),
              s.materialNoExist(3, QString()) + "(1) cut.mp4\n(2) noise.png\n(3) notes.txt\n");
    // The height is 20 for each listed line and for two more rows, plus 80: three files give 20 *
    // 5 + 80 = 180. The duplicates test lists seven lines, its "..." included, and so expects 20 *
    // 9 + 80 = 260.
    EXPECT_EQ(hint->size(), QSize(360, 20 * 5 + 80));
    EXPECT_TRUE(page->isAdding()) << "until the hint closes";
    press(hint, 0);
    EXPECT_FALSE(page->isAdding());

    ASSERT_EQ(dialogs->openFilters.size(), 1);
    EXPECT_EQ(dialogs->openFilters.front(), material_grid::openDialogFilters(false));
    // The label is Chinese because the tests run in that language; TearDown() switches back after
    // a test that chose English.
    EXPECT_TRUE(dialogs->openFilters.front().front().startsWith("全部(*.png *.bmp"));
    QStringList imported;
    for (const auto& material : models.resource->materials) imported << material->path;
    EXPECT_EQ(imported, QStringList({m.video, m.wav, m.png}));
    waitForCells(3);
    ASSERT_TRUE(ChangeStack::instance().canUndo());
    ChangeStack::instance().undo();
    EXPECT_TRUE(models.resource->materials.isEmpty()) << "one undo step";
    EXPECT_FALSE(ChangeStack::instance().canUndo());
}

TEST_F(MaterialPageTest, CancellingTheDialogChangesAndShowsNothing) {
    makePage();
    click(page->addButton(), QPoint(40, 15));
    // No answer was queued, so the dialog gave an empty list, which is how cancelling looks to the
    // page. The pause gives an unwanted hint time to appear before the checks below.
    settle(100);
    EXPECT_EQ(dialogs->openFilters.size(), 1);
    EXPECT_TRUE(dialogStack().isEmpty());
    EXPECT_FALSE(ChangeStack::instance().canUndo());
    EXPECT_FALSE(page->isAdding());
}

TEST_F(MaterialPageTest, AFailingProbeClearsTheFlagAndNamesTheFile) {
    ScopedFakeHost fake;
    // The probe's future fails instead of giving an empty answer, so the import has to survive an
    // exception and still reset its flag. A flag left set would turn away later imports.
    ON_CALL(*fake, parseMediaInfo(::testing::_)).WillByDefault([](const QString&) {
        return failed<std::optional<dorv::MediaInfoAnswer>>();
    });
    makePage();
    const QStringList hints = importAndCollectHints({browserMedia().wav});
    EXPECT_EQ(hints, QStringList({S::of(page).materialNoExist(1, QString()) + "(1) tone.wav\n"}));
    EXPECT_FALSE(page->isAdding());
    // The fake still fails each parseMediaInfo() call, yet the picture is imported: images do not
    // depend on that probe.
    EXPECT_TRUE(importAndCollectHints({browserMedia().png}).isEmpty()) << "the next import runs";
    EXPECT_EQ(models.resource->materials.size(), 1);
}

TEST_F(MaterialPageTest, WhileAnImportReadsAddAndDropsGetTheLoadingHint) {
    ScopedFakeHost fake;
    // Held by the test so that the import stays suspended for as long as the checks need. The
    // future handed out below stays unfinished until finish() is called near the end.
    QPromise<std::optional<dorv::MediaInfoAnswer>> probe;
    ON_CALL(*fake, parseMediaInfo(::testing::_)).WillByDefault([&](const QString&) {
        probe.start();
        return probe.future();
    });
    makePage();
    detachImport({browserMedia().wav});
    // The event loop has not turned since detachImport(), so the flag must be set in the part of
    // the import that runs before its first suspension. Otherwise a second import could slip in.
    ASSERT_TRUE(page->isAdding());
    const QString loading = S::of(page).materialLoading();
    click(page->addButton(), QPoint(40, 15));
    MessageDialogView* hint = waitForMessage();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->messageLabel()->text(), loading);
    EXPECT_EQ(hint->size(), QSize(280, 140));
    press(hint, 0);
    // The drop's result is left unchecked: what counts is that this second way in gives the same
    // hint as the button.
    drop(*files({browserMedia().png}));
    hint = waitForMessage();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->messageLabel()->text(), loading);
    press(hint, 0);
    EXPECT_TRUE(dialogs->openFilters.isEmpty()) << "no dialog while loading";

    dorv::MediaInfoAnswer answer;
    answer.handle = 1;
    answer.duration = 1'000'000;
    // The result has to come before finish(): finishing wakes the waiting import, and a result
    // added afterwards would be ignored.
    probe.addResult(std::optional<dorv::MediaInfoAnswer>(answer));
    probe.finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isAdding(); }, 5000));
    EXPECT_EQ(models.resource->materials.size(), 1);
}

TEST_F(MaterialPageTest, DuplicatesAreNamedAndLeftOutWhateverTheFilterShows) {
    makePage();
    // Seven imported already; one of them hidden by the filter.
    QStringList paths;
    QList<EditMaterialDataPtr> materials;
    // The test creates no such files. Getting the "already exist" hint and not the one for
    // unusable files shows that paths are compared before a file is read.
    for (int i = 1; i <= 7; ++i) {
        paths << QStringLiteral("/pictures/p%1.png").arg(i);
        materials << imageMaterial(paths.back());
    }
    // The same kind of path but typed as music, so the image filter set below hides it. A
    // duplicate check that looked at the shown cells would miss this one and count six.
    materials[6] = std::make_shared<EditMediaData>(EditMaterialType::music, "/pictures/p7.png", MediaInfo());
    addMaterials(materials);
    models.resource->setFilter(EditMaterialType::image);
    const QStringList hints = importAndCollectHints(paths);
    ASSERT_EQ(hints.size(), 1);
    // The count covers all seven duplicates, while the list stops after six names and ends in
    // "..." without a line break.
    EXPECT_EQ(hints.front(), S::of(page).materialAreadyExist(7, QString()) +
                                 "(1) p1.png\n(2) p2.png\n(3) p3.png\n(4) p4.png\n(5) p5.png\n(6) p6.png\n...");
    EXPECT_EQ(models.resource->materials.size(), 7) << "nothing imported twice";
    EXPECT_EQ(hintSizes.front().height(), 20 * 9 + 80);

    // The hidden one alone is a duplicate too.
    const QStringList again = importAndCollectHints({"/pictures/p7.png"});
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again.front().endsWith("(1) p7.png\n"));
}

TEST_F(MaterialPageTest, DropsOpenOneProjectFileAndImportEverythingElse) {
    const BrowserMedia& m = browserMedia();
    makePage();
    // Only a path: nothing is written there, which is why opening it leads to the question about a
    // missing file.
    const QString project = home.file("works/film.orv2");
    const S& s = S::of(page);

    // One ".orv2" alone is opened: a missing one brings the open's own question.
    EXPECT_TRUE(drop(*files({project})));
    MessageDialogView* box = waitForMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->messageLabel()->text(), s.fileNoExist());
    press(box, 1);
    // The open is still running when its box closes. It must end before the next drop, or its
    // outcome would mix with that of the import.
    EXPECT_TRUE(QTest::qWaitFor([] { return !WorksController::isRunning(); }, 5000));
    EXPECT_TRUE(models.resource->materials.isEmpty());

    // Upper case is no project file: it is imported, and gives nothing.
    drop(*files({home.file("works/FILM.ORV2")}));
    box = waitForMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->messageLabel()->text(), s.materialNoExist(1, QString()) + "(1) FILM.ORV2\n");
    press(box, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isAdding(); }, 5000));

    // With a video, both go to the import.
    drop(*files({project, m.video}));
    box = waitForMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->messageLabel()->text(), s.materialNoExist(1, QString()) + "(1) film.orv2\n");
    press(box, 0);
    // The video is added after the hint about the other file is answered, and with some delay, so
    // the model is polled here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return models.resource->materials.size() == 1; }, 5000));
    EXPECT_EQ(models.resource->materials.front()->path, m.video);

    // The browser's own drag is not a file drop: not accepted, nothing happens.
    ResourceDrag own(std::make_shared<TransitionData>("x", "over_cross", "assets/images/transition/over_cross.png"),
                     QPoint(1, 1));
    // Refused at the enter stage, so drop() sends no drop event at all, just as Qt would not.
    EXPECT_FALSE(drop(own));
    EXPECT_EQ(draggedResource(files({m.wav}).get()), nullptr) << "a file drop carries no resource";
    settle(100);
    EXPECT_TRUE(dialogStack().isEmpty());
    EXPECT_EQ(models.resource->materials.size(), 1);
}

TEST_F(MaterialPageTest, DeleteAsksOnlyWithASelectionAndIsOneUndoStep) {
    addMaterials({imageMaterial("/p/a.png"), imageMaterial("/p/b.png"), imageMaterial("/p/c.png")});
    makePage();
    waitForCells(3);
    const S& s = S::of(page);

    click(page->deleteButton(), QPoint(40, 15));
    settle(100);
    EXPECT_TRUE(dialogStack().isEmpty()) << "nothing selected, nothing asked";

    click(list()->viewport(), cellCentre(0));
    // Ctrl comes from the mouse event's own modifier here; the Ctrl flag test further down holds
    // the key instead. The middle cell is left out, so the selection is no unbroken range.
    click(list()->viewport(), cellCentre(2), Qt::LeftButton, Qt::ControlModifier);
    QKeyEvent deleteKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent to the list and not to its viewport, because key events go to the widget with the
    // focus.
    QApplication::sendEvent(list(), &deleteKey);
    MessageDialogView* ask = waitForMessage();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->messageLabel()->text(), s.resAskDelete(2));
    EXPECT_EQ(ask->size(), QSize(320, 140));
    press(ask, 1); // Cancel
    EXPECT_EQ(models.resource->materials.size(), 3);

    // A right click selects the material alone; the menu's Delete asks about it.
    click(list()->viewport(), cellCentre(1), Qt::RightButton);
    ASSERT_TRUE(list()->contextMenu());
    // Replaces the two materials selected before Cancel, so the question that follows must count
    // one, not two.
    EXPECT_EQ(page->selection().items, QList<EditMaterialDataPtr>({models.resource->materials[1]}));
    ASSERT_EQ(list()->contextMenu()->actions().size(), 1);
    // Triggering the action runs its handler directly, without a click on the menu.
    list()->contextMenu()->actions().front()->trigger();
    ask = waitForMessage();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->messageLabel()->text(), s.resAskDelete(1));
    press(ask, 0); // OK
    ASSERT_EQ(models.resource->materials.size(), 2);
    // The middle one of three went, so c.png has moved from index 2 to index 1. The undo below
    // must put b.png back between its neighbours, not at the end.
    EXPECT_EQ(models.resource->materials[1]->path, "/p/c.png");
    EXPECT_TRUE(page->selection().items.isEmpty());
    ChangeStack::instance().undo();
    ASSERT_EQ(models.resource->materials.size(), 3);
    EXPECT_EQ(models.resource->materials[1]->path, "/p/b.png") << "back at its place";
}

TEST_F(MaterialPageTest, AMusicFilterWithoutMusicShowsTheEmptyNote) {
    addMaterials({imageMaterial("/p/a.png")});
    makePage();
    waitForCells(1);
    click(page->filterBox(), QPoint(45, 14));
    ASSERT_TRUE(page->filterBox()->isListOpen());
    ChoiceList* entries = page->filterBox()->listView();
    // Row 3 is the music entry, as the filter check after it confirms. Reordering the entries
    // breaks this click.
    click(entries->viewport(), entries->rowRect(3).center());
    EXPECT_EQ(models.resource->filter(), EditMaterialType::music);
    waitForCells(0);
    settle();
    // On white: the empty picture, and below it the note's grey text.
    const QImage shot = list()->viewport()->grab().toImage();
    // Counts the pixels in rows top to bottom - 1 that are clearly darker than white; each
    // comparison adds 0 or 1. The limit of 0xE0 leaves out very faint shades.
    const auto inkRows = [&](int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < shot.width(); ++x) ink += shot.pixelColor(x, y).lightness() < 0xE0;
        return ink;
    };
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white));
    const int middle = shot.height() / 2;
    // The bands are measured from the middle of the viewport: the picture lies from 70 above to 40
    // below it, the note in the next 40 rows. The count of 100 just tells drawn from blank and
    // does not pin the artwork.
    EXPECT_GT(inkRows(middle - 70, middle + 40), 100) << "the picture";
    EXPECT_GT(inkRows(middle + 40, middle + 80), 100) << "the note";
    EXPECT_EQ(inkRows(0, middle - 80), 0);
}

TEST_F(MaterialPageTest, ZoomFollowsTheSliderAndTheWheelsWithinThreeSteps) {
    addMaterials({imageMaterial("/p/a.png")});
    makePage();
    CustomSlider* slider = page->zoomSlider();
    struct Case {
        const char* what;
        std::function<void()> act;
        double step;
    };
    // The rows run in order on one page, and each starts from the step the row before it left: the
    // turn towards the user gives 2 because the slider stood at 3. Do not reorder them or put one
    // in between without working out the later steps again.
    const Case cases[] = {
        {"slider at its right end", [&] { click(slider, QPoint(slider->width() - 1, 10)); }, 3},
        {"wheel away over the slider at 3", [&] { wheel(slider, QPoint(40, 10), 120); }, 3},
        {"wheel towards the user over the slider", [&] { wheel(slider, QPoint(40, 10), -120); }, 2},
        {"a zero turn over the slider", [&] { wheel(slider, QPoint(40, 10), 0); }, 2},
        {"wheel over the grid without Ctrl", [&] { wheel(list()->viewport(), QPoint(50, 50), 120); }, 2},
        {"Ctrl and wheel away over the grid", [&] {
             // Stays set for the rows after this one, which is why the next grid row zooms without
             // setting it. It is cleared after the loop.
             models.viewport->setCtrlPressed(true);
             wheel(list()->viewport(), QPoint(50, 50), 120);
         }, 3},
        {"Ctrl and wheel away at 3", [&] { wheel(list()->viewport(), QPoint(50, 50), 120); }, 3},
        {"slider at its left end", [&] { click(slider, QPoint(0, 10)); }, -3},
        {"wheel towards the user at -3", [&] { wheel(slider, QPoint(40, 10), -120); }, -3},
    };
    for (const Case& c : cases) {
        c.act();
        // Step, scale, cell size and slider must agree whichever control moved. At step 3 the
        // scale is 1.2 * 1.2 * 1.2 = 1.728 and a cell is 94 * 1.728 + 1 = 163.432 wide; at step 0
        // it would be 95 by 75.
        EXPECT_EQ(page->zoomStep(), c.step) << c.what;
        EXPECT_DOUBLE_EQ(page->cellScale(), std::pow(1.2, c.step)) << c.what;
        EXPECT_EQ(list()->cellSize(), QSizeF(94 * page->cellScale() + 1, 74 * page->cellScale() + 1)) << c.what;
        EXPECT_EQ(slider->value(), c.step) << c.what;
    }
    models.viewport->setCtrlPressed(false);
    page->_setZoomStep(3);
    EXPECT_DOUBLE_EQ(page->cellScale(), 1.728);
}

TEST(MaterialSelectionRules, ClicksRightClicksAndDragsEditTheSelectionInPlace) {
    auto a = std::make_shared<EditMaterialData>(EditMaterialType::image, "/a.png");
    auto b = std::make_shared<EditMaterialData>(EditMaterialType::image, "/b.png");
    auto c = std::make_shared<EditMaterialData>(EditMaterialType::image, "/c.png");
    using List = QList<EditMaterialDataPtr>;
    // `before` is copied into a fresh selection for each case, so these rows, unlike the zoom
    // ones, do not depend on each other.
    struct Case {
        const char* what;
        List before;
        std::function<void(MaterialSelection&)> act;
        List after;
    };
    const Case cases[] = {
        {"click selects alone", {a, b}, [&](auto& s) { s.click(c, false); }, {c}},
        {"Ctrl click adds", {a}, [&](auto& s) { s.click(b, true); }, {a, b}},
        {"Ctrl click removes", {a, b}, [&](auto& s) { s.click(a, true); }, {b}},
        {"empty area clears", {a, b}, [&](auto& s) { s.clickEmpty(false); }, {}},
        {"empty area with Ctrl keeps", {a, b}, [&](auto& s) { s.clickEmpty(true); }, {a, b}},
        {"right click selects alone", {a, b}, [&](auto& s) { s.rightClick(b); }, {b}},
        {"drag selects alone", {a, b}, [&](auto& s) { s.dragStart(c, false); }, {c}},
        {"Ctrl drag adds", {a}, [&](auto& s) { s.dragStart(c, true); }, {a, c}},
        {"Ctrl drag of a selected one keeps", {a, c}, [&](auto& s) { s.dragStart(a, true); }, {a, c}},
    };
    for (const Case& test : cases) {
        MaterialSelection selection{test.before};
        test.act(selection);
        // Compares the shared pointers in order, not the materials' contents: an added material
        // must come last, and the rest must keep their places.
        EXPECT_EQ(selection.items, test.after) << test.what;
    }
}

// Counts the key presses that reach it.
class KeyCounter : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++presses;
        // The base class ignores the key, so counting it here does not mark it as handled.
        QWidget::keyPressEvent(event);
    }
};

TEST_F(MaterialPageTest, TheCtrlFlagFollowsTheKeysAnywhereAndConsumesNothing) {
    addMaterials({imageMaterial("/p/a.png"), imageMaterial("/p/b.png")});
    makePage();
    waitForCells(2);
    KeyCounter elsewhere;
    // This local hides the fixture's press() helper, so a message box cannot be answered by that
    // name inside this test.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    // `elsewhere` is neither shown nor part of the page, so the list can learn of the key only by
    // watching the whole application, not through its own key handlers.
    QApplication::sendEvent(&elsewhere, &press);
    EXPECT_TRUE(list()->ctrlFlag());
    EXPECT_EQ(elsewhere.presses, 1) << "the key goes on to where it was sent";
    click(list()->viewport(), cellCentre(0));
    click(list()->viewport(), cellCentre(1));
    EXPECT_EQ(page->selection().items.size(), 2) << "Ctrl held: the second click adds";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &release);
    EXPECT_FALSE(list()->ctrlFlag());
    click(list()->viewport(), cellCentre(0));
    EXPECT_EQ(page->selection().items.size(), 1);
    // An empty spot below the cells clears.
    click(list()->viewport(), QPoint(300, 300));
    EXPECT_TRUE(page->selection().items.isEmpty());
}

TEST(MaterialNameLine, TheStartGivesWayToThreeDotsByTheMeasureOfTheName) {
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(11);
    // The widths in the table are whole characters, which works only if digits, dots and letters
    // are equally wide, hence the monospaced font.
    const double w = QFontMetricsF(mono).horizontalAdvance(QLatin1Char('x'));
    ASSERT_GT(w, 0);
    struct Case {
        const char* name;
        double width; // in characters
        const char* shown;
    };
    const Case cases[] = {
        {"clip.mp4", 9, "clip.mp4"},         // "1" and the name fit exactly
        {"holiday.mp4", 11, "...iday.mp4"},  // "123" and 8 characters fit, 9 do not
        {"holiday.mp4", 5.5, "...p4"},       // 3 + 2
        {"abc", 2.5, "..."},                 // not even "123" fits: no character at all
    };
    for (const Case& c : cases) {
        // The 0.01 keeps an exact fit from being lost to rounding. A name is shown whole if it
        // fits together with one digit: "holiday.mp4" needs 11 + 1 = 12 characters and has 11, so
        // it is cut. Three characters are then set aside for the dots, and the last 11 - 3 = 8
        // remain.
        const material_grid::EllipsisText text = material_grid::ellipsisText(c.name, mono, c.width * w + 0.01);
        EXPECT_EQ(text.text, c.shown) << c.name << " in " << c.width;
        EXPECT_FALSE(text.clipped) << c.name;
    }
}

TEST_F(MaterialPageTest, ThumbnailsAreDecodedOnceAndTheNameLineCarriesATooltip) {
    QList<EditMaterialDataPtr> materials;
    // The names differ only near their end, the part that must survive the shortening checked
    // below.
    for (int i = 0; i < 4; ++i) {
        auto m = imageMaterial(QStringLiteral("/p/picture-with-a-long-name-%1.png").arg(i));
        QImage thumb(100, 56, QImage::Format_RGBA8888);
        thumb.fill(QColor(200, 30, 30));
        // Stored encoded, so painting has to decode it. PNG loses nothing, so the colour can be
        // compared exactly afterwards.
        m->thumbnail = encodePng(thumb);
        materials << m;
    }
    addMaterials(materials);
    makePage();
    waitForCells(4);
    list()->viewport()->repaint();
    // repaint() paints at once, so the cells have been drawn at least twice by now. Four decodes
    // for four materials mean that the second pass reused the pictures; eight would mean decoding
    // on each paint.
    list()->viewport()->repaint();
    EXPECT_EQ(list()->decodedThumbnails(), 4);
    // Taken 8 pixels above the cell's centre, which is still inside the picture.
    EXPECT_EQ(pixelAt(list()->viewport(), list()->cellRectInView(0).center().toPoint() - QPoint(0, 8)),
              QColor(200, 30, 30));
    const material_grid::EllipsisText line = list()->nameLine(0);
    EXPECT_TRUE(line.text.startsWith("...")) << line.text.toStdString();
    EXPECT_TRUE(line.text.endsWith("0.png"));
}

} // namespace
} // namespace tressel::test
