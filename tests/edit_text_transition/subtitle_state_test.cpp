// The text panel's rules over a project with one text slice: what each control writes while it
// is edited and records when the edit finishes, the growing of the item, the style toggles,
// font family and size, the colour rows, the refresh and Back. Every recording action is
// checked as one undo step.
#include <QtMath>
#include <cmath>
#include <gtest/gtest.h>

#include "panel_support.h"
#include "tressel/ui/widget/edit/subtitle_edit_state.h"
#include "tressel/undo/text_changes.h"
#include "tressel/undo/value_changes.h"

namespace tressel::test {
namespace {

using Number = SubtitleEditState::Number;
using ColorRow = SubtitleEditState::ColorRow;
using Toggle = SubtitleEditState::Toggle;

// The list is deliberately not in name order: kFamily sorts before kOtherFamily but stands second.
// The test of a missing family expects kFamily, so it would fail if the panel simply took the
// first entry of the list it was given.
const QList<FontData> kFonts{{kOtherFamily, kGb2312CharSet}, {kFamily, kAnsiCharSet}};

// Holds one text slice, "Hello", that is already being edited when a test begins. The tests build
// their own SubtitleEditState after preparing the slice, because the constructor reads the slice
// and may even record a step, as it does for a missing font family.
class SubtitleStateTest : public PanelTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: text() and edit() work on the project and viewport
        // that the base class provides.
        PanelTest::SetUp();
        slice = text(QStringLiteral("Hello"));
        edit(slice);
    }

    // The item made exactly as large as its text needs (not recorded).
    void fitItem() {
        // Measures with the slice's own text, family, slant and size, so the item has no spare
        // room and one more letter, a slant or a larger font must grow it. Call it before the
        // state is built; the size then counts as the starting point and not as an edit.
        const QSize m = SubtitleEditState::measure(slice->contextText, slice->fontFamily, slice->italic, slice->fontSize);
        slice->gsItem()->setSize(QSizeF(m));
    }
    QSizeF itemSize() const { return slice->gsItem()->size(); }

    EditTextSlicePtr slice;
};

// The rows run in order on the same slice and the same state, and later rows build on earlier
// ones: y expects the x of -150 that the row before it recorded, and height expects the width of
// 700. Reordering or removing a row means adjusting the old values of those after it.
TEST_F(SubtitleStateTest, EveryNumberFieldWritesWhileTypingAndRecordsTheFinishedValueOnce) {
    slice->gsItem()->setPos(QPointF(10, 20));
    // Roomy enough for "Hello", so that the width and height rows are not raised to the measured
    // minimum and the earlier rows add no size record.
    slice->gsItem()->setSize(QSizeF(600, 120));
    SubtitleEditState state(project, viewport.get(), kFonts);

    // The panel takes degrees but the record holds radians: 200 degrees is about 3.49. The item
    // itself reports the same direction as -160 degrees, about -2.79, so the two checks of the
    // angle row need different numbers.
    const double rad200 = qDegreesToRadians(200.0);
    const struct {
        Number number;
        int value;
        std::function<bool()> written; // the value is in the slice or its item while typing
        std::function<void(const Change&)> recorded;
    } rows[] = {
        {Number::textAlpha, 100, [&] { return slice->textAlpha == 100; },
         [](const Change& c) {
             // The cast gives null for any other kind of change, and the assertion then leaves
             // this lambda before the pointer is used. It does not leave the test, so the loop
             // goes on with its next row.
             auto* r = dynamic_cast<const TextAlphaChange*>(&c);
             ASSERT_TRUE(r);
             // The old value is the one from before the typing, 255, and not the 50 that the loop
             // types on its way to 100.
             EXPECT_EQ(r->oldValue(), 255);
             EXPECT_EQ(r->newValue(), 100);
         }},
        {Number::backgroundAlpha, 80, [&] { return slice->defaultBackgroundAlpha == 80; },
         [](const Change& c) {
             auto* r = dynamic_cast<const BackgroundAlphaChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue(), 0);
             EXPECT_EQ(r->newValue(), 80);
         }},
        {Number::borderWidth, 5, [&] { return slice->borderWidth == 5; },
         [](const Change& c) {
             auto* r = dynamic_cast<const BorderWidthChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue(), 2);
             EXPECT_EQ(r->newValue(), 5);
         }},
        {Number::outlineWidth, 3, [&] { return slice->outlineWidth == 3; },
         [](const Change& c) {
             auto* r = dynamic_cast<const OutlineWidthChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue(), 1);
             EXPECT_EQ(r->newValue(), 3);
         }},
        {Number::outlineAlpha, 128, [&] { return slice->outlineAlpha == 128; },
         [](const Change& c) {
             auto* r = dynamic_cast<const OutlineAlphaChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue(), 255);
             EXPECT_EQ(r->newValue(), 128);
         }},
        // 200 degrees turns the item -160 degrees while typing; the record holds 200.
        {Number::angle, 200,
         [&] { return std::abs(slice->gsItem()->rotation() - qDegreesToRadians(-160.0)) < 1e-6; },
         [&](const Change& c) {
             auto* r = dynamic_cast<const RotateChange*>(&c);
             ASSERT_TRUE(r);
             // The old angle is compared in radians too; the item starts unturned.
             EXPECT_EQ(r->oldValue(), 0);
             EXPECT_DOUBLE_EQ(r->newValue(), rad200);
         }},
        {Number::x, -150, [&] { return slice->gsItem()->pos() == QPointF(-150, 20); },
         [](const Change& c) {
             auto* r = dynamic_cast<const PositionChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue(), QPointF(10, 20));
             EXPECT_EQ(r->newValue(), QPointF(-150, 20));
         }},
        {Number::y, 300, [&] { return slice->gsItem()->pos() == QPointF(-150, 300); },
         [](const Change& c) {
             auto* r = dynamic_cast<const PositionChange*>(&c);
             ASSERT_TRUE(r);
             // The old point already has the x of the row above. A position record holds both
             // coordinates, although the field edits only one of them.
             EXPECT_EQ(r->oldValue(), QPointF(-150, 20));
             EXPECT_EQ(r->newValue(), QPointF(-150, 300));
         }},
        {Number::width, 700, [&] { return slice->gsItem()->size() == QSizeF(700, 120); },
         [](const Change& c) {
             auto* r = dynamic_cast<const SizeChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue(), QSizeF(600, 120));
             EXPECT_EQ(r->newValue(), QSizeF(700, 120));
         }},
        {Number::height, 150, [&] { return slice->gsItem()->size() == QSizeF(700, 150); },
         [](const Change& c) {
             auto* r = dynamic_cast<const SizeChange*>(&c);
             ASSERT_TRUE(r);
             // The width of 700 comes from the row before. As with positions, a size record
             // carries both sides even when one was edited.
             EXPECT_EQ(r->oldValue(), QSizeF(700, 120));
             EXPECT_EQ(r->newValue(), QSizeF(700, 150));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "field " << int(row.number));
        // This local flag hides the fixture's itemSize() inside the loop; read the slice's item
        // directly if the size is needed here.
        const bool itemSize = row.number == Number::width || row.number == Number::height;
        // Taken before the typing, so that the same number serves for the check during typing and
        // for the two checks after the finish.
        const std::uint64_t draws = slice->drawCount();
        // The typing and the finish share one step() call because together they must leave a
        // single undo step. The expectations inside it look at the moment between the two, when
        // the value is already written but nothing is on the stack.
        const ChangeList records = step([&] {
            // An intermediate value, as when a number is typed digit by digit. It must not turn up
            // in the record. The halves are whole-number divisions: for 5 the loop types 2, for
            // -150 it types -75.
            state.onNumberChanged(row.number, row.value / 2);
            state.onNumberChanged(row.number, row.value);
            EXPECT_TRUE(row.written());
            EXPECT_EQ(slice->drawCount(), draws) << "typing draws nothing";
            EXPECT_EQ(stack.undoCount(), 0u) << "typing records nothing";
            state.onNumberFinished(row.number, row.value);
        });
        ASSERT_EQ(records.size(), 1u);
        row.recorded(*records.front());
        // The border is off: its width draws nothing even when recorded. A size is drawn at once.
        if (row.number == Number::borderWidth) { EXPECT_EQ(slice->drawCount(), draws); }
        if (itemSize) { EXPECT_GT(slice->drawCount(), draws); }
        // Finishing again with the same value, as a field may do when it loses the focus after
        // Enter, must not add a second step.
        noStep([&] { state.onNumberFinished(row.number, row.value); });
        // Clearing the history keeps the values in the slice but brings the undo count back to 0,
        // which the check during typing in the next row relies on.
        stack.clearHistory();
    }
    // Four more fields were edited after the angle, and the panel still shows 200 and not the
    // item's -160.
    EXPECT_EQ(state.shown().angle, 200) << "shown as typed";
}

// The field shows 10 for an x of 10.25. Typing 90 moves the item, and finishing at 10 means that
// the user went back to what was shown. The item must return to 10.25; writing the shown 10 would
// shift it by a quarter of a pixel without any record.
TEST_F(SubtitleStateTest, AFinishEqualToTheShownValueRecordsNothingAndPutsTheItemBack) {
    slice->gsItem()->setPos(QPointF(10.25, 20));
    SubtitleEditState state(project, viewport.get(), kFonts);
    state.onNumberChanged(Number::x, 90);
    noStep([&] { state.onNumberFinished(Number::x, 10); });
    EXPECT_EQ(slice->gsItem()->pos(), QPointF(10.25, 20));
}

// -0.5 radians is about -28.65 degrees; a full turn added gives 331.35, shown as 331. The shown
// numbers are only for reading. A record built from them would make undo turn or move the item
// slightly away from where it was.
TEST_F(SubtitleStateTest, UndoPutsBackTheItemsExactValuesNotTheRoundedOnesShown) {
    slice->gsItem()->setRotation(-0.5); // turned in the preview: shown as 331 degrees
    slice->gsItem()->setPos(QPointF(10.25, -4.75));
    SubtitleEditState state(project, viewport.get(), kFonts);
    ASSERT_EQ(state.shown().angle, 331);
    // Finished without any typing before it, so the old value has to come from the item as it
    // stands.
    const ChangeList turn = step([&] { state.onNumberFinished(Number::angle, 90); });
    auto rotate = record<RotateChange>(turn);
    ASSERT_TRUE(rotate);
    EXPECT_DOUBLE_EQ(rotate->oldValue(), -0.5);
    const ChangeList move = step([&] { state.onNumberFinished(Number::x, 40); });
    auto position = record<PositionChange>(move);
    ASSERT_TRUE(position);
    // Only x was edited. Taking y from the panel would round -4.75 to a whole number and move the
    // item vertically as well.
    EXPECT_EQ(position->newValue(), QPointF(40, -4.75)) << "the other coordinate stays exact";
}

// The lower bound of both size fields is what the text needs, so it changes with the text and its
// font. A smaller entry is raised to that bound and still recorded, not refused.
TEST_F(SubtitleStateTest, ASizeBelowTheMeasuredMinimumBecomesTheMinimum) {
    SubtitleEditState state(project, viewport.get(), kFonts);
    const QSize m = state.shown().measured;
    // Guards the test itself: if the text needed 10 or less, the entry below would not be under
    // the minimum and would prove nothing.
    ASSERT_GT(m.width(), 10);
    EXPECT_EQ(state.rangeOf(Number::width).first, m.width());
    EXPECT_EQ(state.rangeOf(Number::height).first, m.height());
    step([&] { state.onNumberFinished(Number::width, 10); });
    EXPECT_EQ(itemSize().width(), m.width());
}

// Growing and the new text must share one step, otherwise a single undo would leave the old text
// in an item that is too large. The size comes first in the group and the text second; the tests
// for italic and font size rely on the same order.
TEST_F(SubtitleStateTest, ContentThatNoLongerFitsGrowsTheItemInTheSameStepAndUndoShrinksIt) {
    fitItem();
    const QSizeF fitted = itemSize();
    SubtitleEditState state(project, viewport.get(), kFonts);
    const ChangeList records = step([&] { state.onContentChanged(QStringLiteral("HelloW")); });
    ASSERT_EQ(records.size(), 2u);
    auto grow = record<SizeChange>(records, 0);
    auto content = record<TextContentChange>(records, 1);
    ASSERT_TRUE(grow && content);
    EXPECT_EQ(content->oldValue(), "Hello");
    EXPECT_EQ(content->newValue(), "HelloW");
    // Measured with the slice's starting family, upright, at size 20. The expected size takes only
    // the width from it, because one more letter on the same line needs no extra height.
    const QSize wider = SubtitleEditState::measure(QStringLiteral("HelloW"), kFamily, false, 20);
    EXPECT_EQ(grow->newValue(), QSizeF(wider.width(), fitted.height())) << "only the short side grows";
    EXPECT_EQ(state.shown().measured, wider);
    stack.undo();
    EXPECT_EQ(itemSize(), fitted);
    EXPECT_EQ(slice->contextText, "Hello");

    // A text that still fits is one record; the same text none.
    stack.redo();
    const ChangeList shorter = step([&] { state.onContentChanged(QStringLiteral("Hell")); });
    ASSERT_EQ(shorter.size(), 1u);
    EXPECT_TRUE(record<TextContentChange>(shorter));
    noStep([&] { state.onContentChanged(QStringLiteral("Hell")); });
}

// Slanted text needs extra width: 0.8 * 20 * 1.3333 is about 21.33. Switching italic off needs
// less room, but the panel only ever grows the item for its text here, so the second step holds
// the style alone.
TEST_F(SubtitleStateTest, ItalicGrowsTheItemToTheItalicMeasureAndOffDoesNotShrinkIt) {
    fitItem();
    SubtitleEditState state(project, viewport.get(), kFonts);
    // The unrounded width is needed because the panel rounds after adding the slant. With an
    // upright width of 50.4 the sum 71.73 gives 72, whereas rounding first would give 71.
    const double upright = EditTextSlice::measureSize(QStringLiteral("Hello"), kFamily, false, 20 * EditTextSlice::density).width();
    const ChangeList on = step([&] { state.onToggle(Toggle::italic); });
    ASSERT_EQ(on.size(), 2u);
    ASSERT_TRUE(record<SizeChange>(on, 0));
    auto style = record<TextStyleChange>(on, 1);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->oldValue().italicStyle, false);
    EXPECT_EQ(style->newValue().italicStyle, true);
    EXPECT_EQ(itemSize().width(), std::round(upright + 0.8 * 20 * 1.3333333333333333));
    EXPECT_TRUE(state.shown().italic);

    const QSizeF italicSize = itemSize();
    const ChangeList off = step([&] { state.onToggle(Toggle::italic); });
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(itemSize(), italicSize);
    EXPECT_FALSE(slice->italic);
}

// The toggles run in order on one slice. Underline and strike-through share the single decoration
// value of the style, so the strikeout row expects the underline set by the row before it. Border
// and outline have change types of their own.
TEST_F(SubtitleStateTest, TheOtherTogglesRecordTheirStyleOrSwitch) {
    SubtitleEditState state(project, viewport.get(), kFonts);
    // Turned into plain integers so that they can be joined with a bitwise or, the form in which
    // the style record holds them.
    const int underline = int(TextDecorationLine::underline);
    const int lineThrough = int(TextDecorationLine::lineThrough);
    const struct {
        Toggle toggle;
        std::function<void(const Change&)> recorded;
        std::function<bool()> applied;
    } toggles[] = {
        {Toggle::bold,
         [](const Change& c) {
             auto* r = dynamic_cast<const TextStyleChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue().fontWeight, 400);
             EXPECT_EQ(r->newValue().fontWeight, 700);
             // A style record sets only the fields that changed and leaves the others empty, so
             // undoing bold cannot disturb a size or a colour.
             EXPECT_FALSE(r->newValue().fontSize) << "only the weight is set";
         },
         [&] { return slice->bold; }},
        {Toggle::underline,
         [&](const Change& c) {
             auto* r = dynamic_cast<const TextStyleChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->oldValue().decoration, 0);
             EXPECT_EQ(r->newValue().decoration, underline);
         },
         [&] { return slice->underline && !slice->strikeout; }},
        {Toggle::strikeout,
         [&](const Change& c) {
             auto* r = dynamic_cast<const TextStyleChange*>(&c);
             ASSERT_TRUE(r);
             // Both sides of the record hold the full decoration, so switching one line on must
             // carry the other along.
             EXPECT_EQ(r->oldValue().decoration, underline);
             EXPECT_EQ(r->newValue().decoration, underline | lineThrough);
         },
         [&] { return slice->underline && slice->strikeout; }},
        {Toggle::border,
         [](const Change& c) {
             auto* r = dynamic_cast<const EnableBorderChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_FALSE(r->oldValue());
             EXPECT_TRUE(r->newValue());
         },
         [&] { return slice->enableBorder; }},
        {Toggle::outline,
         [](const Change& c) {
             auto* r = dynamic_cast<const EnableOutlineChange*>(&c);
             ASSERT_TRUE(r);
             EXPECT_FALSE(r->oldValue());
             EXPECT_TRUE(r->newValue());
         },
         [&] { return slice->enableOutline; }},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(::testing::Message() << "toggle " << int(t.toggle));
        const ChangeList records = step([&] { state.onToggle(t.toggle); });
        ASSERT_EQ(records.size(), 1u);
        t.recorded(*records.front());
        EXPECT_TRUE(t.applied());
    }
    // Underline off again keeps the strike-through.
    step([&] { state.onToggle(Toggle::underline); });
    EXPECT_FALSE(slice->underline);
    EXPECT_TRUE(slice->strikeout);
}

// The size arrives as text from an editable list, so it may be anything the user types. Entries
// that are refused must leave neither a record nor a changed slice behind.
TEST_F(SubtitleStateTest, FontSizeGrowsTheItemAndTheSameOrAnUnparsableSizeDoesNothing) {
    fitItem();
    SubtitleEditState state(project, viewport.get(), kFonts);
    // "20" is the current size, "12.5" is not a whole number, and the last two are no numbers at
    // all.
    for (const char* entry : {"20", "12.5", "", "big"}) noStep([&] { state.onFontSizeChosen(entry); });
    const ChangeList records = step([&] { state.onFontSizeChosen(QStringLiteral("36")); });
    ASSERT_EQ(records.size(), 2u);
    auto grow = record<SizeChange>(records, 0);
    auto size = record<TextStyleChange>(records, 1);
    ASSERT_TRUE(grow && size);
    // Unlike one more letter, a larger font needs more room in both directions, so the whole
    // measured size replaces the fitted one.
    EXPECT_EQ(grow->newValue(), QSizeF(SubtitleEditState::measure(QStringLiteral("Hello"), kFamily, false, 36)));
    EXPECT_EQ(size->oldValue().fontSize, 20);
    EXPECT_EQ(size->newValue().fontSize, 36);
    EXPECT_FALSE(size->newValue().fontFamily);
    EXPECT_EQ(state.shown().fontSize, 36);
}

// Choosing the family already in use is no edit. The undo goes through the stack and not through
// the panel, so the last check also shows that the panel reads the slice again after a change of
// the history.
TEST_F(SubtitleStateTest, AFamilyChoiceIsOneStepAndUndoShowsTheOldFamily) {
    SubtitleEditState state(project, viewport.get(), kFonts);
    noStep([&] { state.onFontFamilyChosen(kFamily); });
    const ChangeList records = step([&] { state.onFontFamilyChosen(kOtherFamily); });
    auto style = record<TextStyleChange>(records);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->oldValue().fontFamily, kFamily);
    EXPECT_EQ(style->newValue().fontFamily, kOtherFamily);
    EXPECT_EQ(state.shown().fontFamily, kOtherFamily);
    stack.undo();
    EXPECT_EQ(state.shown().fontFamily, kFamily);
}

TEST_F(SubtitleStateTest, AMissingFamilyBecomesTheFirstInstalledOneAsOneStepOnOpen) {
    // Set before the state exists, because the replacement happens while the state is being
    // constructed.
    slice->fontFamily = QStringLiteral("No Such Family");
    SubtitleEditState state(project, viewport.get(), kFonts);
    ASSERT_EQ(stack.undoCount(), 1u);
    auto style = record<TextStyleChange>(*stack.newestGroup());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->oldValue().fontFamily, "No Such Family");
    EXPECT_EQ(style->newValue().fontFamily, kFamily) << "the first family by name";
    EXPECT_EQ(state.shown().fontFamily, kFamily);

    // Undoing it gives the missing family back; the panel does not take it away again.
    stack.undo();
    EXPECT_EQ(slice->fontFamily, "No Such Family");
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_EQ(stack.redoCount(), 1u);
}

// The picker works on a pending colour held by the panel, and OK turns it into a record. Text and
// background colour both go into a style change and are told apart by the field that is set;
// border and outline have their own change types.
TEST_F(SubtitleStateTest, ColourRowsRecordThePendingColourOnOkOnly) {
    slice->enableBorder = true;
    SubtitleEditState state(project, viewport.get(), kFonts);
    const QColor red(Qt::red);
    const struct {
        ColorRow row;
        std::function<QColor()> color;
        std::function<bool(const Change&)> kind;
    } rows[] = {
        {ColorRow::text, [&] { return slice->color; },
         [](const Change& c) { auto* r = dynamic_cast<const TextStyleChange*>(&c); return r && r->newValue().color; }},
        {ColorRow::background, [&] { return slice->defaultBackgroundColor; },
         [](const Change& c) {
             auto* r = dynamic_cast<const TextStyleChange*>(&c);
             // The text colour has to be empty here, otherwise undoing a background colour would
             // also reset the colour of the text.
             return r && r->newValue().backgroundColor && !r->newValue().color;
         }},
        {ColorRow::border, [&] { return slice->borderColor; },
         [](const Change& c) { return dynamic_cast<const BorderColorChange*>(&c) != nullptr; }},
        {ColorRow::outline, [&] { return slice->outlineColor; },
         [](const Change& c) { return dynamic_cast<const OutlineColorChange*>(&c) != nullptr; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "row " << int(row.row));
        EXPECT_EQ(state.pendingColor(row.row), row.color()) << "the picker starts at the slice's colour";
        // Confirming the colour the picker opened with is no edit.
        noStep([&] { state.onColorConfirmed(row.row); });
        state.setPendingColor(row.row, red);
        const ChangeList records = step([&] { state.onColorConfirmed(row.row); });
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(row.kind(*records.front()));
        EXPECT_EQ(row.color(), red);
    }
}

// The panel reads the slice again both on the preview notifier and on changes of the history, and
// redraws only if a shown value differs. The first two triggers here concern nothing that the
// panel shows.
TEST_F(SubtitleStateTest, ARefreshThatFindsNothingChangedRedrawsNothing) {
    SubtitleEditState state(project, viewport.get(), kFonts);
    int redraws = 0;
    QStringList replaced;
    state.redraw = [&] { ++redraws; };
    state.replaceContent = [&](const QString& text) { replaced << text; };
    project->previewNotifier.update();
    stack.add(std::make_shared<PositionChange>(image(0, 1000), QPointF(), QPointF(5, 5)));
    EXPECT_EQ(redraws, 0);

    // Moves the item behind the panel's back, without a record; the notifier call that follows is
    // what makes the panel look. 40.6 is shown as 41.
    slice->gsItem()->setPos(QPointF(40.6, -3)); // a drag in the preview
    project->previewNotifier.update();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(state.shown().x, 41);
    EXPECT_EQ(state.shown().y, -3);
    EXPECT_TRUE(replaced.isEmpty()) << "an equal text is left alone";

    // The list ends up with "Hello" alone, so typing did not write the new text back into the
    // field it came from; only the undo did.
    state.onContentChanged(QStringLiteral("Hello there"));
    stack.undo();
    EXPECT_EQ(replaced, QStringList{"Hello"}) << "undo puts the old text into the field";
}

TEST_F(SubtitleStateTest, TheAngleIsShownInWholeDegreesFromZeroTo360) {
    // -90.4 degrees plus a full turn is 269.6, shown as 270.
    slice->gsItem()->setRotation(qDegreesToRadians(-90.4));
    SubtitleEditState state(project, viewport.get(), kFonts);
    EXPECT_EQ(state.shown().angle, 270);
}

// The panel follows the edited slice only while it is a text slice. For a picture it keeps the
// last text, so Back draws that text once although the viewport is by then editing the picture,
// and then leaves no slice being edited.
TEST_F(SubtitleStateTest, AnotherTextSliceIsFollowedAndBackDrawsOnceAndLeaves) {
    SubtitleEditState state(project, viewport.get(), kFonts);
    auto other = text(QStringLiteral("Second"), 6000);
    edit(other);
    EXPECT_EQ(state.slice(), other);
    edit(image(0, 1000));
    EXPECT_EQ(state.slice(), other) << "another kind is left to the main window";

    const std::uint64_t draws = other->drawCount();
    state.back();
    EXPECT_EQ(other->drawCount(), draws + 1);
    EXPECT_EQ(viewport->editingSlice(), nullptr);
}

} // namespace
} // namespace tressel::test
