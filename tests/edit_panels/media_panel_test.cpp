// The "Material Edit" page on a video slice, offscreen: typing applies at once and finishing
// records one step from the exact value the slice had; the edge cases of empty, "-",
// out-of-range and turned values; the fill buttons; a refresh while a field is typed in; the
// name's one step per focus; refreshes after undo and after a pointer edit; volume and mute
// outside the history; and typing that repaints nothing else.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "panel_support.h"
#include "tests/controls/control_test_support.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/widget/edit/media_edit_widget.h"
#include "tressel/ui/widget/edit/volume_widget.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/scroll_text_widget.h"
#include "tressel/undo/value_changes.h"

using namespace tressel;
using namespace tressel::test;
using tressel::testing::FakeClock;

namespace {

constexpr double kPi = std::numbers::pi;

class MediaPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        video = std::dynamic_pointer_cast<EditVideoSlice>(
            addMaterialSlice(readMaterial(panelFiles().video), project->videoTracks.front()));
        ASSERT_TRUE(video);
        item = video->gsItem();
        item->setPos({100, -40});
        viewport.setEditingSlice(video);
    }
    void TearDown() override {
        window.reset();
        PanelTest::TearDown();
    }

    void make() {
        window = std::make_unique<QWidget>();
        window->resize(600, 320);
        auto* layout = new QVBoxLayout(window.get());
        panel = new MediaEditWidget(project, viewport, window.get());
        layout->addWidget(panel);
        other = new QLineEdit(window.get());
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QLineEdit* edit(MediaField field) const { return panel->field(field)->lineEdit(); }
    void retype(MediaField field, const QString& text) {
        edit(field)->setFocus(Qt::MouseFocusReason);
        edit(field)->selectAll();
        QTest::keyClick(edit(field), Qt::Key_Backspace);
        QTest::keyClicks(edit(field), text);
    }
    void finish() { other->setFocus(Qt::MouseFocusReason); }
    // Runs `edit`, which must make exactly one undo step whose undo gives back the whole model
    // as it was before and whose redo gives it as it was after.
    void expectStep(const std::function<void()>& edit) {
        const std::size_t steps = stack.undoCount();
        const ModelState before = capture(*project);
        edit();
        ASSERT_EQ(stack.undoCount(), steps + 1) << "the edit is one undo step";
        const ModelState after = capture(*project);
        EXPECT_CONSISTENT(project);
        stack.undo();
        EXPECT_EQ(capture(*project), before) << "undo did not restore the model";
        stack.redo();
        EXPECT_EQ(capture(*project), after) << "redo did not restore the edit";
        EXPECT_CONSISTENT(project);
    }

    std::shared_ptr<EditVideoSlice> video;
    const quelm::GsItem* item = nullptr;
    std::unique_ptr<QWidget> window;
    MediaEditWidget* panel = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(MediaPanelTest, ItShowsTheSliceRoundedAndWritesTypedValuesAtOnceAndOneStepWhenDone) {
    item->setPos({100.5, -40.5}); // halves away from zero
    item->setSize({1280.4, 719.6});
    item->setRotation(-kPi / 2);
    video->setContrast(-12);
    const double exactHeight = item->size().height(); // as the engine keeps it
    make();
    EXPECT_EQ(edit(MediaField::x)->text(), "101");
    EXPECT_EQ(edit(MediaField::y)->text(), "-41");
    EXPECT_EQ(edit(MediaField::width)->text(), "1280");
    EXPECT_EQ(edit(MediaField::height)->text(), "720");
    EXPECT_EQ(edit(MediaField::angle)->text(), "270") << "a negative rotation plus 360";
    EXPECT_EQ(edit(MediaField::contrast)->text(), "-12");
    EXPECT_EQ(edit(MediaField::translucent)->text(), "255");
    EXPECT_EQ(panel->pathText()->text(), panelFiles().video);
    EXPECT_EQ(panel->nameField()->text(), "clip.mp4");
    EXPECT_TRUE(panel->nameField()->hasFocus()) << "the name takes the focus when the page opens";
    EXPECT_TRUE(panel->volumeRow()->isVisible());

    const struct Case {
        const char* what;
        MediaField field;
        QString typed;
        std::function<bool()> live;  // what the slice shows while the field still has the focus
        QString shownAfter;          // the field once it lost the focus and the step was made
    } cases[] = {
        {"an empty field counts as 0", MediaField::x, "", [&] { return item->pos() == QPointF(0, -40.5); }, "0"},
        {"a lone minus counts as 0", MediaField::y, "-", [&] { return item->pos() == QPointF(0, 0); }, "0"},
        {"a width keeps the exact height", MediaField::width, "640",
         [&] { return item->size() == QSizeF(640, exactHeight); }, "640"},
        {"an adjustment", MediaField::saturation, "-50", [&] { return video->saturation() == -50; }, "-50"},
        {"90 degrees turn a quarter clockwise", MediaField::angle, "90",
         [&] { return std::abs(item->rotation() - kPi / 2) < 1e-6; }, "90"},
        {"270 a quarter counter-clockwise, and it shows as 270", MediaField::angle, "270", [&] { return std::abs(item->rotation() + kPi / 2) < 1e-6; }, "270"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t steps = stack.undoCount();
        retype(c.field, c.typed);
        EXPECT_TRUE(c.live());
        EXPECT_EQ(stack.undoCount(), steps) << "nothing recorded while typing";
        finish();
        EXPECT_TRUE(c.live());
        EXPECT_EQ(edit(c.field)->text(), c.shownAfter);
        EXPECT_EQ(stack.undoCount(), steps + 1);
    }

    // Undo walks back field by field, and the fields follow at once.
    stack.undo();
    EXPECT_NEAR(item->rotation(), kPi / 2, 1e-6);
    EXPECT_EQ(edit(MediaField::angle)->text(), "90");
    stack.undo();
    stack.undo();
    EXPECT_EQ(video->saturation(), 0);
    EXPECT_EQ(edit(MediaField::angle)->text(), "270");
    stack.undo();
    stack.undo();
    EXPECT_EQ(item->pos(), QPointF(0, -40.5));
    EXPECT_EQ(edit(MediaField::y)->text(), "-41");
    stack.undo();
    EXPECT_EQ(item->pos(), QPointF(100.5, -40.5)) << "the step starts from the exact value, not the one shown";
    EXPECT_EQ(edit(MediaField::x)->text(), "101");
    EXPECT_CONSISTENT(project);
}

TEST_F(MediaPanelTest, ADigitThatWouldLeaveTheRangeIsRefusedAndNothingNeedsPuttingRight) {
    FakeClock clock;
    video->setTranslucent(100);
    make();
    // The spin box refuses a text above its maximum: "300" stops at "30".
    retype(MediaField::translucent, "300");
    EXPECT_EQ(edit(MediaField::translucent)->text(), "30");
    EXPECT_EQ(video->translucent(), 30) << "applied at once";
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(edit(MediaField::translucent)->text(), "30");
    finish();
    ASSERT_EQ(stack.undoCount(), 1u);
    stack.undo();
    EXPECT_EQ(video->translucent(), 100);
    EXPECT_EQ(edit(MediaField::translucent)->text(), "100");

    // Typed and typed back: no step.
    retype(MediaField::translucent, "7");
    retype(MediaField::translucent, "100");
    finish();
    EXPECT_EQ(stack.undoCount(), 0u);
    // 360 degrees are the turn 0 is: nothing to record.
    retype(MediaField::angle, "360");
    finish();
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_EQ(item->rotation(), 0);
}

TEST_F(MediaPanelTest, TheFillButtonsRecordOnlyWhatDiffers) {
    make();
    ASSERT_EQ(item->size(), QSizeF(1280, 720)) << "the clip was fitted to the canvas";
    ASSERT_FALSE(item->isKeepAspect());

    // Adaptive: the canvas size with keep-aspect on; a second press finds both and does nothing.
    QTest::mouseClick(panel->autoFitButton(), Qt::LeftButton);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_TRUE(item->isKeepAspect());
    QTest::mouseClick(panel->autoFitButton(), Qt::LeftButton);
    EXPECT_EQ(stack.undoCount(), 1u);

    // Stretch on a keep-aspect item of the canvas size: the same size and keep-aspect off, one step.
    QTest::mouseClick(panel->stretchButton(), Qt::LeftButton);
    EXPECT_EQ(stack.undoCount(), 2u);
    EXPECT_FALSE(item->isKeepAspect());
    EXPECT_EQ(item->size(), QSizeF(1280, 720));
    stack.undo();
    EXPECT_TRUE(item->isKeepAspect());
    stack.redo();

    // Full: the cropped source's size, keep-aspect untouched.
    stack.add(std::make_shared<CropChange>(video, video->cropRect(), CropRect{100, 50, 1060, 590}));
    QTest::mouseClick(panel->originSizeButton(), Qt::LeftButton);
    EXPECT_EQ(item->size(), QSizeF(960, 540));
    EXPECT_EQ(edit(MediaField::width)->text(), "960");
    EXPECT_FALSE(item->isKeepAspect());
    const std::size_t steps = stack.undoCount();
    QTest::mouseClick(panel->originSizeButton(), Qt::LeftButton);
    EXPECT_EQ(stack.undoCount(), steps);
    EXPECT_CONSISTENT(project);
}

// A refresh that comes while a field is typed in (the history becoming usable again when a
// recording ends, a pointer edit's end in the preview, another picture to edit) leaves the
// field's text and the value from before the typing: the finished edit is one step, undone
// exactly, on the slice it was typed for.
TEST_F(MediaPanelTest, ARefreshWhileAFieldIsTypedInLeavesTheFinishedEditItsStep) {
    make();
    auto picture = addMaterialSlice(readMaterial(panelFiles().png), project->imageTracks.front());
    enum class Refresh { history, preview, otherSlice };
    const struct Case {
        MediaField field;
        QString typed;
        Refresh refresh;
    } cases[] = {
        {MediaField::x, "37", Refresh::history},         {MediaField::y, "-8", Refresh::preview},
        {MediaField::angle, "45", Refresh::history},     {MediaField::width, "640", Refresh::preview},
        {MediaField::height, "360", Refresh::history},   {MediaField::translucent, "100", Refresh::preview},
        {MediaField::contrast, "20", Refresh::history},  {MediaField::saturation, "-30", Refresh::preview},
        {MediaField::hue, "-10", Refresh::otherSlice},   {MediaField::x, "5", Refresh::otherSlice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "field " << int(c.field) << ", refresh " << int(c.refresh));
        viewport.setEditingSlice(video);
        expectStep([&] {
            retype(c.field, c.typed);
            switch (c.refresh) {
            case Refresh::history: // a recording ended: undo is allowed again
                stack.disable();
                stack.enable();
                break;
            case Refresh::preview: project->previewNotifier.update(); break;
            case Refresh::otherSlice: viewport.setEditingSlice(picture); break;
            }
            if (c.refresh != Refresh::otherSlice) {
                EXPECT_EQ(edit(c.field)->text(), c.typed) << "the typed text stays";
            }
            finish();
        });
    }
    EXPECT_EQ(item->pos(), QPointF(5, -8));
    EXPECT_EQ(video->hue(), -10);
    EXPECT_EQ(picture->gsItem()->pos(), QPointF(0, 0)) << "the other picture kept its place";
}

// After a pointer edit in the preview the item lies between whole units: every record goes from
// the exact values the slice had to the exact values it has, and the coordinate not typed keeps
// its exact value.
TEST_F(MediaPanelTest, EveryRecordGoesFromAndToTheExactValues) {
    item->setPos({10.6, -3.4});
    item->setSize({1280.4, 719.6});
    item->setRotation(0.3);
    // The values as the engine keeps them.
    const QPointF pos = item->pos();
    const QSizeF size = item->size();
    const double rotation = item->rotation();
    make();
    const struct Case {
        const char* what;
        std::function<void()> edit;
        std::function<bool()> after;
    } cases[] = {
        {"x", [&] { retype(MediaField::x, "50"); }, [&] { return item->pos() == QPointF(50, pos.y()); }},
        {"y", [&] { retype(MediaField::y, "7"); }, [&] { return item->pos() == QPointF(pos.x(), 7); }},
        {"angle", [&] { retype(MediaField::angle, "90"); }, [&] { return std::abs(item->rotation() - kPi / 2) < 1e-6; }},
        {"width", [&] { retype(MediaField::width, "640"); }, [&] { return item->size() == QSizeF(640, size.height()); }},
        {"height", [&] { retype(MediaField::height, "360"); },
         [&] { return item->size() == QSizeF(size.width(), 360); }},
        {"Adaptive", [&] { QTest::mouseClick(panel->autoFitButton(), Qt::LeftButton); },
         [&] { return item->size() == QSizeF(1280, 720) && item->isKeepAspect(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectStep([&] {
            c.edit();
            EXPECT_TRUE(c.after()) << "while typing";
            finish();
        });
        EXPECT_TRUE(c.after());
        stack.undo();
        EXPECT_EQ(item->pos(), pos);
        EXPECT_EQ(item->size(), size);
        EXPECT_EQ(item->rotation(), rotation);
    }
}

// The name's edits while it keeps the focus are one step: a long rename pushes no earlier edit
// out of the history, and its undo gives back the name from before.
TEST_F(MediaPanelTest, TheNamesEditsWhileItKeepsTheFocusAreOneStepAndAnEmptyNameNone) {
    make();
    retype(MediaField::contrast, "10");
    finish();
    ASSERT_EQ(stack.undoCount(), 1u);
    QLineEdit* name = panel->nameField();
    auto focusName = [&] {
        name->setFocus(Qt::MouseFocusReason);
        name->end(false);
    };
    focusName();
    expectStep([&] { QTest::keyClicks(name, " of the evening, take two"); }); // 25 characters
    EXPECT_EQ(video->name(), "clip.mp4 of the evening, take two");
    EXPECT_EQ(stack.undoCount(), 2u) << "the earlier edit is still in the history";
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(stack.undoCount(), 2u) << "Enter adds nothing";

    // Focus in again: typed and deleted again leaves nothing; a change is a step of its own.
    finish();
    focusName();
    QTest::keyClicks(name, "x");
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(stack.undoCount(), 2u);
    EXPECT_EQ(video->name(), "clip.mp4 of the evening, take two");
    QTest::keyClicks(name, "!");
    EXPECT_EQ(stack.undoCount(), 3u);
    stack.undo();
    EXPECT_EQ(name->text(), "clip.mp4 of the evening, take two") << "the field follows the history";
    stack.undo();
    EXPECT_EQ(video->name(), "clip.mp4");
    stack.undo();
    EXPECT_EQ(video->contrast(), 0);

    focusName();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_EQ(video->name(), "clip.mp4");
    EXPECT_EQ(name->text(), "") << "until the next refresh";
    project->previewNotifier.update();
    EXPECT_EQ(name->text(), "clip.mp4");
}

TEST_F(MediaPanelTest, APointerEditAndAnotherPictureSliceAreShownInPlace) {
    make();
    QLineEdit* x = edit(MediaField::x);
    item->setPos({-300, 12});
    item->setSize({200, 100});
    project->previewNotifier.update(); // the end of a gesture on the preview
    EXPECT_EQ(x->text(), "-300");
    EXPECT_EQ(edit(MediaField::height)->text(), "100");
    EXPECT_EQ(edit(MediaField::x), x) << "fields are updated, not rebuilt";

    auto picture = addMaterialSlice(readMaterial(panelFiles().png), project->imageTracks.front());
    viewport.setEditingSlice(picture);
    EXPECT_EQ(panel->slice(), picture);
    EXPECT_EQ(panel->pathText()->text(), panelFiles().png);
    EXPECT_EQ(edit(MediaField::width)->text(), "240") << "the picture grown to a quarter of the canvas";
    EXPECT_FALSE(panel->volumeRow()->isVisible()) << "pictures have no sound";
    // A slice of another kind is the main window's business: the page keeps its slice.
    viewport.setEditingSlice(nullptr);
    EXPECT_EQ(panel->slice(), picture);
}

TEST_F(MediaPanelTest, VolumeAndMuteApplyOutsideTheHistoryAndMarkTheProjectModified) {
    make();
    VolumeWidget* row = panel->volumeRow();
    CustomSlider* slider = row->slider();
    stack.mark();
    ASSERT_FALSE(stack.isChanged());
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->positionOf(64)), slider->height() / 2));
    EXPECT_NEAR(video->volume(), 64, 1);
    EXPECT_EQ(row->number()->text(), QString::number(video->volume()));
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_TRUE(stack.isChanged()) << "so closing asks and auto-save writes";
    QTest::mouseClick(row->muteToggle(), Qt::LeftButton);
    EXPECT_TRUE(video->mute());
    EXPECT_TRUE(row->muteShown());

    // Other edits come and go; volume and mute stay.
    retype(MediaField::contrast, "10");
    finish();
    stack.undo();
    EXPECT_NEAR(video->volume(), 64, 1);
    EXPECT_TRUE(video->mute());
    EXPECT_TRUE(row->muteShown());

    stack.mark();
    EXPECT_FALSE(stack.isChanged());
    QTest::mouseClick(row->muteToggle(), Qt::LeftButton);
    EXPECT_FALSE(video->mute());
    EXPECT_TRUE(stack.isChanged());
    stack.clearHistory();
    EXPECT_FALSE(stack.isChanged());
}

TEST_F(MediaPanelTest, TypingRepaintsNoOtherWidget) {
    make();
    QLineEdit* typing = edit(MediaField::x);
    typing->setFocus(Qt::MouseFocusReason);
    typing->selectAll();
    QTest::qWait(50); // the first paints and the focus change's
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    const auto widgets = panel->findChildren<QWidget*>();
    int watched = 0;
    for (QWidget* w : widgets) {
        if (w == typing || w->isAncestorOf(typing) || typing->isAncestorOf(w) || !w->isVisible()) continue;
        w->installEventFilter(&counter);
        ++watched;
    }
    ASSERT_GT(watched, 30);
    QTest::keyClicks(typing, "-25");
    QTest::qWait(50);
    EXPECT_EQ(item->pos().x(), -25);
    EXPECT_EQ(counter.paints, 0);
}

} // namespace
