// CustomSpinBox: the input filter, the reported value, the one-second fix-up, focus loss and
// the arrows, and the keys it keeps from the application's shortcuts.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/text_field_key_filter.h"

using namespace tressel;
using namespace tressel::testing;
using namespace std::chrono_literals;

namespace {

// The minimum decides what happens to a value that is too low. Below a positive minimum it passes,
// since "3" may still grow to "30". With a minimum of 0 or less it is refused, as "-1" is for 0
// and "-11" for -10, because more digits would only lead further away. A value above the maximum
// is refused, and so is one too long for an int.
TEST(SpinBoxInputFilter, Table) {
    struct Case {
        int min, max;
        const char* text;
        bool accepted;
    };
    // A lone "-" passes for -10 to 10 but not for 0 to 100 or 5 to 100, while a lone "+" is
    // refused in both ranges that try it. "-0" passes with a minimum of 0 because its value
    // counts, not its sign.
    const Case cases[] = {
        {0, 100, "", true},        {0, 100, "150", false},   {0, 100, "100", true},   {0, 100, "-", false},
        {0, 100, "+7", true},      {0, 100, "+", false},     {0, 100, "7a", false},   {0, 100, " 7", false},
        {0, 100, "--1", false},    {0, 100, "+-1", false},   {0, 100, "-0", true},    {0, 100, "-1", false},
        {-10, 10, "-", true},      {-10, 10, "-10", true},   {-10, 10, "-11", false}, {-10, 10, "+", false},
        {5, 100, "3", true},       {5, 100, "-", false},     {5, 100, "-3", true},    {1, 100, "0", true},
        {0, 100, "007", true},     {0, 100, "٣", false},     {0, 1000, "99999999999999999999", false},
        {-100, 100, "1.5", false},
    };
    for (const Case& c : cases) {
        // fromUtf8 is needed for the Arabic digit: it must reach the filter as one character, a
        // digit to Unicode that the filter still refuses.
        EXPECT_EQ(SpinBoxInputFilter::accepts(QString::fromUtf8(c.text), c.min, c.max), c.accepted)
            << "min " << c.min << " max " << c.max << " text '" << c.text << "'";
    }
}

// _checkValue is called directly here, so no typing or filter comes in between. Grid values are
// base plus or minus whole steps, and a text off the grid moves down: with step 10 and base 5,
// "27" is 22 above the base, two whole steps, so 25; "-7" is 12 below it, so two steps down to
// -15. "3" would land on -5, under the minimum of 0, and goes up to 5 instead.
TEST(CustomSpinBox, CheckValueTable) {
    struct Case {
        int min, max;
        std::optional<int> step;
        int base;
        const char* text;
        int reported;
        // True just where the reported value differs from the number the text counts as. "" and
        // "-" count as 0, so they need no fix-up while 0 is in range and on the grid, even though
        // the text is not "0".
        bool fixUp;
    };
    const Case cases[] = {
        {0, 100, {}, 0, "50", 50, false},
        {0, 100, {}, 0, "", 0, false},
        {-10, 10, {}, 0, "-", 0, false},
        {5, 100, {}, 5, "3", 5, true},
        {5, 100, {}, 5, "30", 30, false},
        {5, 100, {}, 5, "", 5, true},  // "" counts as 0, below the minimum
        {0, 100, {}, 0, "+7", 7, false},
        {0, 1000, 10, 5, "27", 25, true},
        {0, 1000, 10, 5, "35", 35, false},
        {0, 1000, 10, 5, "1000", 995, true},
        {-100, 100, 10, 5, "-7", -15, true},  // off the grid: moved down through the base
        // Moving down onto the grid never lands below the minimum: the next grid value up.
        {0, 1000, 10, 5, "3", 5, true},
        {0, 1000, 10, 5, "0", 5, true},
        {0, 1000, 10, 5, "", 5, true},
        {2, 50, 4, 4, "", 4, true},
        // A step of 0 leaves no grid: it counts as 1.
        {0, 10, 0, 0, "7", 7, false},
    };
    for (const Case& c : cases) {
        CustomSpinBox box(c.min, c.max, [](int) {}, c.step, c.base);
        SCOPED_TRACE(::testing::Message() << "min " << c.min << " max " << c.max << " base " << c.base << " text '"
                                          << c.text << "'");
        // The check both returns the value and sets what fixPending() tells, so it has to run
        // before the next line.
        EXPECT_EQ(box._checkValue(QString::fromUtf8(c.text)), c.reported);
        EXPECT_EQ(box.fixPending(), c.fixUp);
        EXPECT_GE(box._checkValue(QString::fromUtf8(c.text)), c.min);
    }
}

// The clock is passed to nobody: it takes effect by existing, and the box's one-second timer then
// runs on advance(). It is declared before the window and so outlives the box inside it. The
// window owns both fields; box and other are plain pointers into it.
struct SpinFixture : ::testing::Test {
    FakeClock clock;
    std::unique_ptr<QWidget> window = shownWindow({300, 120});
    // Two separate logs: every report while editing goes to changed, the end of an edit to
    // finished. The tests compare them whole, so an extra or repeated report fails too.
    std::vector<int> changed, finished;
    CustomSpinBox* box = nullptr;
    QLineEdit* other = nullptr;

    // Has to run first in each test, as box and other are null until then. The value is the
    // initial text and also the base of the step grid. Setting it reports nothing, so changed
    // starts out empty.
    void make(int min, int max, std::optional<int> step, int value) {
        auto* layout = new QVBoxLayout(window.get());
        CustomSpinBox::Options options;
        options.onEditFinished = [this](int v) { finished.push_back(v); };
        box = new CustomSpinBox(min, max, [this](int v) { changed.push_back(v); }, step, value, options, window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(box);
        layout->addWidget(other);
        // A widget has the focus only in the active window; without the activation and the event
        // round after it, the focus helpers below would fail.
        window->activateWindow();
        QApplication::processEvents();
    }
    void focusField() {
        box->lineEdit()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(box->lineEdit()->hasFocus());
    }
    void focusElsewhere() {
        other->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(other->hasFocus());
    }
    // Each key goes in singly, so the filter and the report see every text in between, beginning
    // with the "" that Backspace leaves. With a minimum above 0 that "" already asks for a fix-up,
    // before the first character arrives.
    void retype(const char* text) {
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(box->lineEdit(), QString::fromUtf8(text));
    }
};

TEST_F(SpinFixture, RefusedTypingLeavesThePreviousText) {
    make(0, 100, {}, 10);
    focusField();
    retype("150");
    EXPECT_EQ(box->text(), "15");
    EXPECT_EQ(changed, (std::vector<int>{0, 1, 15}));  // "", "1", "15"
    // The refused sign leaves the "" from the Backspace, not the "15" from before.
    retype("-");
    EXPECT_EQ(box->text(), "");
    retype("+");
    EXPECT_EQ(box->text(), "") << "a sign alone is refused";
    QTest::keyClicks(box->lineEdit(), "7");
    // Typed key by key, a plus can only go in front of digits already there: "+" alone is refused,
    // but "+7" as a whole passes.
    QTest::keyClick(box->lineEdit(), Qt::Key_Home);
    QTest::keyClicks(box->lineEdit(), "+");
    EXPECT_EQ(box->text(), "+7");
    EXPECT_EQ(changed.back(), 7);
    EXPECT_EQ(box->value(), 7);
}

TEST_F(SpinFixture, BelowTheMinimumIsReportedClampedAndFixedOneSecondLater) {
    make(5, 100, {}, 5);
    focusField();
    retype("3");
    EXPECT_EQ(changed.back(), 5);
    EXPECT_EQ(box->text(), "3");
    // The clamped 5 was already reported on typing, so the later rewrite of the text has nothing
    // new to tell; the count taken here proves it stays silent.
    const int reports = int(changed.size());
    clock.advance(999ms);
    EXPECT_EQ(box->text(), "3");
    clock.advance(1ms);
    EXPECT_EQ(box->text(), "5");
    EXPECT_EQ(int(changed.size()), reports) << "the fix-up reports nothing";
}

TEST_F(SpinFixture, TypingOnWithinTheSecondCancelsTheFixUp) {
    make(5, 100, {}, 5);
    focusField();
    retype("3");
    clock.advance(500ms);
    QTest::keyClick(box->lineEdit(), Qt::Key_0);
    EXPECT_EQ(box->text(), "30");
    EXPECT_EQ(changed.back(), 30);
    // Two seconds run past the deadline set by "3" and also past one restarted by "0", so neither
    // may touch the valid "30".
    clock.advance(2s);
    EXPECT_EQ(box->text(), "30");
}

TEST_F(SpinFixture, OffTheGridMovesDownThroughTheInitialValue) {
    make(0, 1000, 10, 5);
    focusField();
    retype("27");
    EXPECT_EQ(changed.back(), 25);
    clock.advance(1s);
    EXPECT_EQ(box->text(), "25");
    retype("27");
    // The clock has not moved since the retype, so the text is still "27" although 25 was
    // reported. The arrow starts from the text: 27 + 10 = 37, where the reported value would have
    // given 35.
    QTest::mouseClick(box->upArrow(), Qt::LeftButton);
    EXPECT_EQ(box->text(), "37") << "arrow values are not moved onto the grid";
    EXPECT_EQ(changed.back(), 37);
}

// Leaving the field does not wait for the one-second timer: the clock never advances here, yet the
// text is a number at once.
TEST_F(SpinFixture, FocusLossOnAMinusBecomesZeroAndFinishes) {
    make(-10, 10, {}, 3);
    focusField();
    retype("-");
    EXPECT_EQ(changed.back(), 0);
    focusElsewhere();
    EXPECT_EQ(box->text(), "0");
    EXPECT_EQ(finished, (std::vector<int>{0}));
}

// Three steps with different values: leaving writes the 0 that "" counts as, the finish reports it
// clamped to 5, and the fix-up pending since the Backspace brings the text to "5" a second later.
TEST_F(SpinFixture, FocusLossOnAnEmptyTextBelowTheMinimum) {
    make(5, 100, {}, 20);
    focusField();
    retype("");
    focusElsewhere();
    EXPECT_EQ(box->text(), "0");
    EXPECT_EQ(finished, (std::vector<int>{5}));
    clock.advance(1s);
    EXPECT_EQ(box->text(), "5");
}

// The second round types nothing and still finishes with 42, so a receiver has to cope with a
// value that has not changed.
TEST_F(SpinFixture, EveryRealFocusLossFinishesOnce) {
    make(0, 100, {}, 10);
    focusField();
    retype("42");
    focusElsewhere();
    focusField();
    focusElsewhere();
    EXPECT_EQ(finished, (std::vector<int>{42, 42}));
}

TEST_F(SpinFixture, ArrowOnAnUnfocusedFieldDoesNotSwallowTheNextEditFinished) {
    make(0, 100, {}, 10);
    focusElsewhere();
    QTest::mouseClick(box->upArrow(), Qt::LeftButton);
    EXPECT_EQ(changed, (std::vector<int>{11}));
    EXPECT_TRUE(box->lineEdit()->hasFocus()) << "the arrow gives the field the focus";
    // The pressed state must be down again after the click, since the next focus loss is a real
    // one and has to finish with 11.
    EXPECT_FALSE(box->arrowPressed());
    EXPECT_TRUE(finished.empty());
    focusElsewhere();
    EXPECT_EQ(finished, (std::vector<int>{11})) << "the edit's end is reported (and recorded by the panel)";
}

TEST_F(SpinFixture, ArrowsOnAFocusedFieldKeepTheFocusAndFinishNothing) {
    make(0, 100, {}, 10);
    focusField();
    QTest::mouseClick(box->downArrow(), Qt::LeftButton);
    QTest::mouseClick(box->downArrow(), Qt::LeftButton);
    EXPECT_EQ(changed, (std::vector<int>{9, 8}));
    EXPECT_TRUE(box->lineEdit()->hasFocus());
    EXPECT_TRUE(finished.empty());
    focusElsewhere();
    EXPECT_EQ(finished, (std::vector<int>{8}));
}

// 98 + 7 = 105 is clamped to 100, and the second press reports 100 again though nothing moved.
// From "-" the down arrow computes 0 - 7 = -7, clamped to 0.
TEST_F(SpinFixture, ArrowsClampToTheRangeAndStillReport) {
    make(0, 100, 7, 98);
    QTest::mouseClick(box->upArrow(), Qt::LeftButton);
    QTest::mouseClick(box->upArrow(), Qt::LeftButton);
    EXPECT_EQ(changed, (std::vector<int>{100, 100}));
    box->setText("-");
    QTest::mouseClick(box->downArrow(), Qt::LeftButton);
    EXPECT_EQ(changed.back(), 0) << "a lone sign counts as 0";
}

TEST_F(SpinFixture, ANewRangeGovernsTypingReportsFixUpsAndArrows) {
    make(0, 100, {}, 50);
    box->setRange(60, 500);
    focusField();
    retype("40");
    EXPECT_EQ(changed.back(), 60) << "the new minimum";
    clock.advance(1s);
    EXPECT_EQ(box->text(), "60");
    // "5" and "50" are below the new minimum but pass as beginnings of a larger number; "501" is
    // above 500 and leaves "50".
    retype("501");
    EXPECT_EQ(box->text(), "50") << "beyond the new maximum is refused";
    retype("450");
    EXPECT_EQ(changed.back(), 450) << "beyond the old maximum is allowed";
    QTest::mouseClick(box->upArrow(), Qt::LeftButton);
    EXPECT_EQ(changed.back(), 451);
    focusElsewhere();
    EXPECT_EQ(finished, (std::vector<int>{451}));
}

// Just the box is disabled; its line edit and arrows have to follow it.
TEST_F(SpinFixture, DisabledFieldAndArrowsAreInert) {
    make(0, 100, {}, 10);
    box->setEnabled(false);
    QTest::mouseClick(box->upArrow(), Qt::LeftButton);
    QTest::keyClicks(box->lineEdit(), "5");
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(box->text(), "10");
}

TEST_F(SpinFixture, DestroyingTheFieldCancelsAPendingFixUp) {
    make(5, 100, {}, 5);
    focusField();
    retype("3");
    // Both the "" and the "3" of the retype asked for a fix-up, yet one timer is active: a new
    // request replaces the old one.
    EXPECT_EQ(clock.activeTimers(), 1);
    delete box;
    EXPECT_EQ(clock.activeTimers(), 0);
    // A timer left behind would run its callback on the deleted box here.
    clock.advance(2s);
}

// A parent that records the keys that reach it.
class KeyRecorder : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

// A key can leave the field in two ways: as a shortcut of the window, which the actions count in
// fired, or as an unaccepted press that Qt hands to the parent, which KeyRecorder logs. Kept keys
// may do neither.
TEST(TextFieldKeyFilter, KeepsSpaceZYAndEnterFromShortcutsButNotFromTheField) {
    auto window = std::make_unique<KeyRecorder>();
    auto* layout = new QVBoxLayout(window.get());
    int changedTo = -1;
    auto* box = new CustomSpinBox(-1000, 1000, [&](int v) { changedTo = v; }, {}, 5);
    layout->addWidget(box);
    std::map<int, int> fired;
    for (QKeySequence seq : {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Z), QKeySequence(Qt::Key_Y),
                             QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_F5)}) {
        auto* action = new QAction(window.get());
        action->setShortcut(seq);
        action->setShortcutContext(Qt::WindowShortcut);
        // toCombined() packs key and modifiers into one int, so Ctrl+Z and plain Z are counted
        // apart, and F5 is found under its bare key code.
        QObject::connect(action, &QAction::triggered, [&fired, seq] { ++fired[seq[0].toCombined()]; });
        window->addAction(action);
    }
    window->show();
    window->activateWindow();
    // Window shortcuts fire only in an active window; without this wait, fired could stay empty
    // for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    box->lineEdit()->setFocus();
    ASSERT_TRUE(box->lineEdit()->hasFocus());

    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Z, Qt::Key_Y, Qt::Key_Return}) QTest::keyClick(box->lineEdit(), key);
    QTest::keyClick(box->lineEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(fired.empty()) << "no shortcut fired for a kept key";
    std::erase(window->keys, int(Qt::Key_Control));  // the modifier's own press travels on
    EXPECT_TRUE(window->keys.empty()) << "kept keys stop at the field: " << ::testing::PrintToString(window->keys);

    // Other keys travel on as usual.
    QTest::keyClick(box->lineEdit(), Qt::Key_F5);
    EXPECT_EQ(fired[int(Qt::Key_F5)], 1);
    // Asked directly because no action above uses Key_Enter, the keypad's key, which is distinct
    // from Key_Return. The last of the three checks shows that the widget matters as well as the
    // key: Space is kept for the line edit but not for the window.
    EXPECT_TRUE(TextFieldKeyFilter::keepsKey(box->lineEdit(), Qt::Key_Enter));
    EXPECT_FALSE(TextFieldKeyFilter::keepsKey(box->lineEdit(), Qt::Key_X));
    EXPECT_FALSE(TextFieldKeyFilter::keepsKey(window.get(), Qt::Key_Space));

    // The field itself keeps working as usual.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "12");
    EXPECT_EQ(changedTo, 12);
}

} // namespace
