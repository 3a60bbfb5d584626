// Message and progress dialogs: what each way of closing them yields, the message's wrapping
// rule, the progress poll, and the per-window dialog stack.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/dialog/noncancelable_progress_dialog.h"

using namespace tressel;
using namespace tressel::testing;
using namespace std::chrono_literals;

namespace {

// Opens dialogs on windows made by shownWindow(), closes them by click, key, closeAll() or the
// window's destruction, and compares what show() reports. Its result goes through watch(), whose
// record has done and value; tests wait for done with QTRY_VERIFY before reading value, since
// closing may need the event loop. A MessageDialog's view is reached through the window's
// DialogStack; the cast yields null when the top dialog is of another class, so callers assert on
// it first. Layout and text tests build the view directly and have no result, and the polling test
// moves a FakeClock by hand.
MessageDialogView* topMessageDialog(QWidget* window) {
    return qobject_cast<MessageDialogView*>(DialogStack::of(window).top());
}

// The first three enumerators must keep the values 0, 1 and 2, because the test casts them to a
// position in the view's buttons. Further ways of closing belong after them.
enum class Close { button0, button1, button2, closeButton, escape, closeAll };

// Each button pairs its text with the value it yields. An expected nullopt means closed without a
// choice, which differs from 0, the value of the Cancel button in the shared table.
struct PressCase {
    const char* name;
    std::vector<std::pair<QString, int>> buttons;
    Close action;
    std::optional<int> expected;
};

class MessageDialogPresses : public ::testing::TestWithParam<PressCase> {};

TEST_P(MessageDialogPresses, YieldTheButtonsValueOrNothing) {
    const PressCase& c = GetParam();
    auto window = shownWindow();
    // No default or cancelling button is passed, so Escape yields nothing here although a "Cancel"
    // button exists. The key tests name position 2 as cancelling, and there Escape yields 0.
    MessageDialog<int> dialog{QSizeF(340, 150), "Hint", "Save the project?", c.buttons, Qt::AlignRight};
    auto result = watch(dialog.show(window.get()));
    MessageDialogView* view = topMessageDialog(window.get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(view->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(view->size(), QSize(340, 150));
    // Asserted rather than expected, because the loop and the click below index into this list.
    ASSERT_EQ(view->buttons().size(), int(c.buttons.size()));
    for (int i = 0; i < int(c.buttons.size()); ++i) EXPECT_EQ(view->buttons()[i]->text(), c.buttons[i].first);
    // Showing alone must not complete the result; otherwise the wait after the action would pass
    // whatever the action did.
    EXPECT_FALSE(result->done);

    switch (c.action) {
    case Close::button0:
    case Close::button1:
    case Close::button2:
        // The enumerator is the position, not the value: button1 clicks position 1, "Don't save",
        // which yields 2.
        QTest::mouseClick(view->buttons()[int(c.action)], Qt::LeftButton);
        break;
    case Close::closeButton:
        QTest::mouseClick(view->titleBar()->closeButton(), Qt::LeftButton);
        break;
    case Close::escape:
        QTest::keyClick(view, Qt::Key_Escape);
        break;
    case Close::closeAll:
        DialogStack::of(window.get()).closeAll();
        break;
    }
    QTRY_VERIFY(result->done);
    EXPECT_EQ(result->value, c.expected);
    // A completed result doesn't mean that the view object is gone, so pending work gets to run
    // before the window's children are searched.
    settle();
    EXPECT_TRUE(DialogStack::of(window.get()).isEmpty());
    EXPECT_TRUE(window->findChildren<MessageDialogView*>().isEmpty()) << "a closed dialog is deleted";
}

// The values differ from the positions on purpose of the check: position 1 yields 2 and position 2
// yields 0, so a dialog that returned the position would fail.
const std::vector<std::pair<QString, int>> kSaveButtons{{"Save", 1}, {"Don't save", 2}, {"Cancel", 0}};

// The two "sameValue" rows show that values need not be unique, and the last row that a box
// without buttons can still be closed from its title bar. The lambda makes each name part of the
// test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageDialogPresses,
    ::testing::Values(PressCase{"first", kSaveButtons, Close::button0, 1},
                      PressCase{"second", kSaveButtons, Close::button1, 2},
                      PressCase{"cancelButtonIsAValue", kSaveButtons, Close::button2, 0},
                      PressCase{"closeButton", kSaveButtons, Close::closeButton, std::nullopt},
                      PressCase{"escape", kSaveButtons, Close::escape, std::nullopt},
                      PressCase{"closeAll", kSaveButtons, Close::closeAll, std::nullopt},
                      PressCase{"sameValueFirst", {{"OK", 7}, {"Also OK", 7}}, Close::button0, 7},
                      PressCase{"sameValueSecond", {{"OK", 7}, {"Also OK", 7}}, Close::button1, 7},
                      PressCase{"noButtonsOnlyClose", {}, Close::closeButton, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    std::vector<std::pair<QString, int>> buttons;
    // Positions in buttons, not values. A cancelButton of -1 names none: Escape then presses the
    // button of a one-button box, but closes a box with two buttons without a value.
    int defaultButton, cancelButton;
    std::vector<Qt::Key> keys;  // typed where the focus is
    std::optional<int> expected;
};

class MessageDialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MessageDialogKeys, ReturnPressesTheDefaultAndEscapeTheCancellingButton) {
    const KeyCase& c = GetParam();
    auto window = shownWindow();
    MessageDialog<int> dialog{QSizeF(340, 150), "Hint", "Save the project?", c.buttons, Qt::AlignRight,
                              c.defaultButton, c.cancelButton};
    auto result = watch(dialog.show(window.get()));
    MessageDialogView* view = topMessageDialog(window.get());
    ASSERT_NE(view, nullptr);
    // Focus is only meaningful once the box is the active window, and activation can take several
    // turns of the event loop.
    QTRY_COMPARE(QApplication::activeWindow(), view);
    for (Qt::Key key : c.keys) {
        // Read again for each key, because a key can move the focus: Tab goes from "Save" to
        // "Don't save", so the Return after it yields 2 instead of the default button's 1.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_EQ(focus->window(), view) << "the keys go to the box";
        QTest::keyClick(focus, key);
    }
    QTRY_VERIFY(result->done);
    EXPECT_EQ(result->value, c.expected);
}

// In the last two rows position 1 is both default and cancelling, so Return and Escape both yield
// 2, the value of "OK". That rules out a box that simply takes its first button as the default.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageDialogKeys,
    ::testing::Values(KeyCase{"returnSaves", kSaveButtons, 0, 2, {Qt::Key_Return}, 1},
                      KeyCase{"enterSaves", kSaveButtons, 0, 2, {Qt::Key_Enter}, 1},
                      KeyCase{"escapeCancels", kSaveButtons, 0, 2, {Qt::Key_Escape}, 0},
                      KeyCase{"returnPressesTheFocusedButton", kSaveButtons, 0, 2, {Qt::Key_Tab, Qt::Key_Return}, 2},
                      KeyCase{"noticeReturn", {{"OK", 0}}, 0, -1, {Qt::Key_Return}, 0},
                      KeyCase{"noticeEscapePressesItsOnlyButton", {{"OK", 5}}, 0, -1, {Qt::Key_Escape}, 5},
                      KeyCase{"escapeWithoutCancelYieldsNothing", {{"Continue", 1}, {"Discard", 2}}, 0, -1,
                              {Qt::Key_Escape}, std::nullopt},
                      KeyCase{"defaultOtherThanFirst", {{"No prompts", 1}, {"OK", 2}}, 1, 1, {Qt::Key_Return}, 2},
                      KeyCase{"cancelOtherThanLast", {{"No prompts", 1}, {"OK", 2}}, 1, 1, {Qt::Key_Escape}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageDialog, TypedValuesAndCentring) {
    auto window = shownWindow({900, 700});
    MessageDialog<QString> dialog{QSizeF(280, 140), "Hint", "Text", {{"Continue", "go"}, {"Discard", "drop"}}};
    auto result = watch(dialog.show(window.get()));
    MessageDialogView* view = topMessageDialog(window.get());
    ASSERT_NE(view, nullptr);
    const QPoint centre = view->geometry().center();
    // QRect::center() rounds to whole pixels, so the two centres may differ by a pixel on each
    // axis, which makes a Manhattan length of 2.
    EXPECT_LE((centre - window->geometry().center()).manhattanLength(), 2);
    QTest::mouseClick(view->buttons()[1], Qt::LeftButton);
    QTRY_VERIFY(result->done);
    EXPECT_EQ(result->value, std::optional<QString>("drop"));
}

// The limit for a box of 340 is 340 - 50 = 290: a text of 290 wraps and one of 289.5 does not. For
// a box of 40 the limit is -10, so a text of 10 wraps. NaN has to wrap too, which a plain "text >=
// box - 50" would not give, since comparisons with NaN are false.
TEST(MessageDialog, WrapRuleIsAtLeastBoxMinusFifty) {
    struct Case {
        double text, box;
        bool wraps;
    };
    for (const Case& c : {Case{290, 340, true}, Case{289.5, 340, false}, Case{300, 340, true}, Case{0, 340, false},
                          Case{NAN, 340, true}, Case{10, 40, true}}) {
        EXPECT_EQ(MessageDialogView::wrapsMessage(c.text, c.box), c.wraps) << c.text << " in " << c.box;
    }
}

TEST(MessageDialog, MessageExactlyFiftyNarrowerThanTheBoxWraps) {
    auto window = shownWindow();
    const QString text = QStringLiteral("当前工程已经修改，是否保存？ The project changed.");
    const double width = MessageDialogView::measureMessage(text);
    // Guards the cases below against a font setup that measures the text as nothing or next to
    // nothing.
    ASSERT_GT(width, 100);

    // At width + 50 the text meets the limit exactly and wraps; one pixel more, in the second
    // view, and it stays on one line. Both views are on the stack with the window as parent and
    // must be declared after it: they are then destroyed first, whereas a window destroyed before
    // them would delete them as its children.
    MessageDialogView exact(QSizeF(width + 50, 150), "Hint", text, {"OK"}, Qt::AlignRight, window.get());
    EXPECT_TRUE(exact.messageWraps());
    EXPECT_TRUE(exact.messageLabel()->wordWrap());

    MessageDialogView roomy(QSizeF(width + 51, 150), "Hint", text, {"OK"}, Qt::AlignRight, window.get());
    EXPECT_FALSE(roomy.messageWraps());
    EXPECT_FALSE(roomy.messageLabel()->wordWrap());

    // Lines broken by the text itself are measured one by one.
    EXPECT_DOUBLE_EQ(MessageDialogView::measureMessage(text + "\nshort"), width);
}

// A QLabel left at its default format guesses whether a text is rich text and would render these
// tags. Both the message and the title must therefore be set to plain text.
TEST(MessageDialog, TextsThatLookLikeMarkupAreShownAsTheyAre) {
    auto window = shownWindow();
    const QString text = QStringLiteral("<b>missing</b> <img src=\"/etc/x.png\"> C:/a<1>.mp4");
    MessageDialogView view(QSizeF(340, 150), "<i>Hint</i>", text, {"OK"}, Qt::AlignRight, window.get());
    EXPECT_EQ(view.messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.messageLabel()->text(), text);
    EXPECT_EQ(view.titleBar()->titleLabel()->textFormat(), Qt::PlainText);
}

TEST(MessageDialog, ButtonsAreAtLeastEightyByThirtyAndAtTheEnd) {
    auto window = shownWindow();
    MessageDialogView view(QSizeF(340, 150), "Hint", "x", {"OK", "Cancel"}, Qt::AlignRight, window.get());
    view.show();
    // The layout has to place the buttons before their geometry is read.
    QApplication::processEvents();
    const auto buttons = view.buttons();
    ASSERT_EQ(buttons.size(), 2);
    for (auto* b : buttons) {
        EXPECT_GE(b->width(), 80);
        EXPECT_GE(b->height(), 30);
    }
    // QRect::right() is left + width - 1, hence the extra 1: a button from 0 with width 80 has
    // right 79, and a neighbour at 90 gives 90 - 79 - 1 = 10.
    EXPECT_EQ(buttons[1]->geometry().left() - buttons[0]->geometry().right() - 1, 10);
    // geometry() is relative to the button's parent, so the right edge is mapped to the view
    // before it is compared with the view's width.
    const int rightGap = view.width() - buttons[1]->mapTo(&view, QPoint(buttons[1]->width(), 0)).x();
    EXPECT_LE(rightGap, 12) << "buttons stand at the end of their row";
}

// The window as it looks under its open dialogs, at a point beside them.
int grayBeside(QWidget* window) { return qGray(window->grab().toImage().pixel(5, 5)); }

TEST(DialogBarrier, ShadesTheWholeWindowWhileItsDialogIsOpen) {
    auto window = shownWindow({900, 700});
    window->setStyleSheet("background: white;");
    QApplication::processEvents();
    ASSERT_EQ(grayBeside(window.get()), 255);

    auto shaded = watch(openDialog(new QDialog(window.get()), kHalfBlackBarrier));
    // White 255 under black at alpha 128 keeps 255 - 128 = 127; the tolerance of 2 allows for
    // rounding in the blending.
    EXPECT_NEAR(grayBeside(window.get()), 127, 2) << "black at alpha 128";
    window->resize(1200, 800);
    QApplication::processEvents();
    const QImage grown = window->grab().toImage();
    // This point lay outside the former 900 by 700 window, so it is dark only if the barrier has
    // grown.
    EXPECT_NEAR(qGray(grown.pixel(1190, 790)), 127, 2) << "the barrier follows the window";

    // Opened on top of the first dialog and without a barrier colour. A second half-black layer
    // would darken the window to about 63.
    auto clear = watch(openDialog(new QDialog(DialogStack::of(window.get()).top())));
    EXPECT_NEAR(grayBeside(window.get()), 127, 2) << "a transparent barrier adds nothing";
    DialogStack::of(window.get()).closeAll();
    QTRY_VERIFY(shaded->done && clear->done);
    EXPECT_EQ(grayBeside(window.get()), 255) << "the barrier goes with its dialog";
}

// The percentage is cut, not rounded: 0.999 is 99.9 and shows 99%, so 100% appears only at 1 or
// above. Values outside 0 to 1 are held to the ends, and NaN needs a case of its own because
// converting it to an integer is undefined.
TEST(NoncancelableProgressDialog, PercentTextCutsToWholeNumbers) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0%"}, Case{0.5, "50%"}, Case{0.999, "99%"}, Case{1, "100%"}, Case{0.0149, "1%"},
                          Case{NAN, "0%"}, Case{-0.2, "0%"}, Case{1.7, "100%"}}) {
        EXPECT_EQ(NoncancelableProgressDialog::percentText(c.value), QString(c.text)) << c.value;
    }
}

TEST(NoncancelableProgressDialog, ShowsTheValueOfTheLastPollEveryHalfSecond) {
    FakeClock clock;
    auto window = shownWindow();
    double progress = 0.5;
    int polls = 0;
    // QPointer turns null when the dialog is deleted, which the last line checks; the test never
    // deletes it. The poll captures progress and polls by reference, so a change to progress shows
    // at the next tick.
    QPointer<NoncancelableProgressDialog> dialog = new NoncancelableProgressDialog(
        "Saving", "Saving the project", [&] {
            ++polls;
            return progress;
        },
        window.get());
    auto closed = watch(dialog->show());
    EXPECT_EQ(dialog->size(), QSize(360, 160));
    EXPECT_EQ(dialog->shownText(), "0%") << "nothing is polled before the first tick";
    clock.advance(499ms);
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(dialog->shownText(), "0%");
    clock.advance(1ms);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(dialog->shownText(), "50%");
    progress = 0.999;
    // The last tick was at 500 ms, so at 900 ms the old value still stands; the next 100 ms reach
    // the second tick at 1000 ms.
    clock.advance(400ms);
    EXPECT_EQ(dialog->shownText(), "50%");
    clock.advance(100ms);
    EXPECT_EQ(dialog->shownText(), "99%");

    // The user cannot dismiss it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Escape reaches a QDialog through reject(), so the direct call covers code that rejects the
    // dialog without a key.
    dialog->reject();
    QApplication::processEvents();
    EXPECT_FALSE(closed->done);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->titleBar()->closeButton(), nullptr);

    dialog->finish();
    QTRY_VERIFY(closed->done);
    EXPECT_EQ(clock.activeTimers(), 0) << "the poll stops with the box";
    // Time for four more ticks passes, and the count must stay at the two polls made while the box
    // was open.
    clock.advance(2s);
    EXPECT_EQ(polls, 2);
    settle();
    EXPECT_TRUE(dialog.isNull());
}

TEST(DialogStack, CloseAllClosesEveryDialogOfTheWindowTopFirst) {
    auto window = shownWindow();
    auto other = shownWindow();
    auto progressDialog = new NoncancelableProgressDialog("Opening", "Opening", [] { return 0.3; }, window.get());
    auto progressClosed = watch(progressDialog->show());
    // The MessageDialog is a temporary that ends with this statement, so the open view and its
    // result must not depend on it.
    auto question = watch(MessageDialog<int>{QSizeF(300, 140), "Hint", "Sure?", {{"OK", 1}}}.show(window.get()));
    // A hint opened from the question belongs to the same window's stack.
    QDialog* questionView = DialogStack::of(window.get()).top();
    auto nested = watch(MessageDialog<int>{QSizeF(300, 140), "Hint", "Nested", {{"OK", 1}}}.show(questionView));
    auto elsewhere = watch(MessageDialog<int>{QSizeF(300, 140), "Hint", "Other", {{"OK", 1}}}.show(other.get()));
    EXPECT_EQ(DialogStack::of(window.get()).dialogs().size(), 3);
    EXPECT_EQ(&DialogStack::of(questionView), &DialogStack::of(window.get()));

    std::vector<QDialog*> closingOrder;
    for (QDialog* d : DialogStack::of(window.get()).dialogs()) {
        QObject::connect(d, &QDialog::finished, [&closingOrder, d] { closingOrder.push_back(d); });
    }
    // A copy taken before closing, because the stack is empty afterwards. The pointers are only
    // compared later, never followed, as their dialogs may be deleted by then.
    const auto open = DialogStack::of(window.get()).dialogs();
    DialogStack::of(window.get()).closeAll();
    QTRY_VERIFY(progressClosed->done && question->done && nested->done);
    EXPECT_EQ(question->value, std::nullopt);
    EXPECT_EQ(nested->value, std::nullopt);
    // dialogs() lists from the bottom up: progress, question, nested. Closing top first therefore
    // gives positions 2, 1, 0.
    EXPECT_EQ(closingOrder, (std::vector<QDialog*>{open[2], open[1], open[0]}));
    EXPECT_TRUE(DialogStack::of(window.get()).isEmpty());
    EXPECT_FALSE(elsewhere->done) << "another window's dialogs stay";
    DialogStack::of(other.get()).closeAll();
    QTRY_VERIFY(elsewhere->done);
}

// The result must complete with no value rather than stay pending, or whoever waits for the answer
// would wait forever.
TEST(DialogStack, AWindowDestroyedUnderItsDialogYieldsNothing) {
    auto window = shownWindow();
    auto result = watch(MessageDialog<int>{QSizeF(300, 140), "Hint", "Text", {{"OK", 1}}}.show(window.get()));
    window.reset();
    QTRY_VERIFY(result->done);
    EXPECT_EQ(result->value, std::nullopt);
}

} // namespace
