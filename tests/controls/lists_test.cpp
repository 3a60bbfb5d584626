// Combo box and dropdown: when their lists open, where, how they close, how far a long list
// scrolls to its value, and that no overlay outlives its control.
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"

using namespace tressel;
using namespace tressel::testing;

namespace {

// Taps a combo box and a dropdown in a 600 by 500 window and reads back the list's geometry, its
// scroll offset and the number of overlays. An open list lives in an OverlayEntry covering the
// window: a tap on a row calls back with the item and closes the list, a tap elsewhere on the
// overlay only closes it. Overlays are counted in two ways, live ones at once and remaining
// objects after settle(), since a closed overlay may exist a little longer. This empty row painter
// serves the tests that don't look at rows.
void paintNothing(QPainter&, const QRect&, const QString&, bool) {}

// The number in each text equals its row, so "item 3" is what a tap on row 3 must report.
QStringList names(int n) {
    QStringList items;
    for (int i = 0; i < n; ++i) items << QStringLiteral("item %1").arg(i);
    return items;
}

// A null point stands for the centre. QPoint(0, 0) is null as well, so this helper can't tap the
// top left corner.
void tap(QWidget* w, QPoint at = {}) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

// Clicks go to the viewport, because that is the widget of a scroll area that receives the mouse.
void tapRow(ChoiceList* list, int index) { tap(list->viewport(), list->rowRect(index).center()); }

int liveOverlays(QWidget* window) { return int(OverlayEntry::entriesOf(window).size()); }
// Also finds closed overlays that are still awaiting deletion, so a count of 0 is only expected
// after settle().
int anyOverlays(QWidget* window) { return int(window->findChildren<OverlayEntry*>().size()); }

// The window is the parent of the controls made here and deletes them, so tests hold plain
// pointers and delete a control only when that is what they check.
struct ListFixture : ::testing::Test {
    std::unique_ptr<QWidget> window = shownWindow({600, 500});
    std::vector<QString> chosen;

    CustomComboBox<QString>* combo(std::function<void(const QString&)> onSelected) {
        auto* c = new CustomComboBox<QString>([](QPainter&, const QRect&, bool) {}, names(5), 24, paintNothing,
                                              std::move(onSelected), window.get());
        // The expected list positions below are worked out from these numbers, as they are from
        // the dropdown's (100, 60) and its size of 180 by 28.
        c->setGeometry(40, 30, 150, 26);
        c->show();
        return c;
    }
    CoustomDropDownMenu<QString>* dropdown(int count, std::optional<QString> value, DropDownOptions options = {}) {
        auto* d = new CoustomDropDownMenu<QString>([this](const QString& s) { chosen.push_back(s); }, 180, 28, value,
                                                   names(count), 24, paintNothing, options, window.get());
        d->move(100, 60);
        d->show();
        return d;
    }
};

TEST_F(ListFixture, ComboWithoutOnSelectedNeverOpens) {
    // The braces make an empty std::function, which is how a combo box without a callback is
    // expressed.
    auto* c = combo({});
    tap(c);
    EXPECT_FALSE(c->isListOpen());
    EXPECT_EQ(liveOverlays(window.get()), 0);
}

TEST_F(ListFixture, ComboOpensTwoPixelsBelowWithItsWidthAndAllRows) {
    auto* c = combo([this](const QString& s) { chosen.push_back(s); });
    tap(c);
    ASSERT_TRUE(c->isListOpen());
    ChoiceList* list = c->listView();
    EXPECT_EQ(list->mapTo(window.get(), QPoint(0, 0)), QPoint(40, 30 + 26 + 2));
    EXPECT_EQ(list->width(), 150);
    // Five rows of 24 and a 1-pixel frame above and below make 122. As every row fits, there is
    // nothing to scroll.
    EXPECT_EQ(list->height(), 5 * 24 + 2);
    EXPECT_EQ(list->maxScrollOffset(), 0);
    EXPECT_EQ(liveOverlays(window.get()), 1);
    // The overlay covers the window, above its contents.
    OverlayEntry* entry = OverlayEntry::entriesOf(window.get()).first();
    EXPECT_EQ(entry->geometry(), window->rect());

    tapRow(list, 3);
    EXPECT_EQ(chosen, (std::vector<QString>{"item 3"}));
    EXPECT_FALSE(c->isListOpen());
    EXPECT_EQ(liveOverlays(window.get()), 0);
}

TEST_F(ListFixture, ComboFaceIsHighlightedWhileHoveredOrOpen) {
    std::optional<bool> lastHighlight;
    auto* c = new CustomComboBox<QString>([&](QPainter&, const QRect&, bool highlighted) { lastHighlight = highlighted; },
                                          names(3), 24, paintNothing, [](const QString&) {}, window.get());
    c->setGeometry(40, 30, 150, 26);
    c->show();
    auto face = [&] {
        // Emptied before each grab: if the face isn't painted, the result is nullopt, which equals
        // neither true nor false, and the check fails.
        lastHighlight.reset();
        c->grab();
        return lastHighlight;
    };
    QEvent leave(QEvent::Leave);
    // The real pointer may happen to be over the control, so the test starts from a known state
    // without hover.
    QApplication::sendEvent(c, &leave);
    EXPECT_EQ(face(), false);
    QEnterEvent enter(QPointF(5, 5), c->mapToGlobal(QPointF(5, 5)), c->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(c, &enter);
    EXPECT_EQ(face(), true);
    // The hover ends before the list opens, so the highlight checked next can only come from the
    // open list.
    QApplication::sendEvent(c, &leave);
    c->openList();
    EXPECT_EQ(face(), true) << "an open list keeps the face highlighted";
    c->closeList();
    EXPECT_EQ(face(), false);
}

TEST_F(ListFixture, TappingBesideTheListClosesItWithoutAChoice) {
    auto* d = dropdown(5, "item 1");
    tap(d);
    ASSERT_TRUE(d->isListOpen());
    OverlayEntry* entry = OverlayEntry::entriesOf(window.get()).first();
    // The overlay is what a press anywhere in the window hits, the control itself included.
    EXPECT_EQ(window->childAt(QPoint(550, 450)), entry);
    EXPECT_EQ(window->childAt(d->geometry().center()), entry);
    EXPECT_TRUE(DialogStack::popupOpen(d));
    // Well beside the list, which starts at (100, 89) and is 180 wide and 122 high.
    tap(entry, QPoint(550, 450));
    EXPECT_FALSE(d->isListOpen());
    EXPECT_FALSE(DialogStack::popupOpen(d));
    EXPECT_TRUE(chosen.empty());
    settle();
    EXPECT_EQ(anyOverlays(window.get()), 0);
}

TEST_F(ListFixture, OpeningAgainReplacesTheOpenList) {
    auto* d = dropdown(5, {});
    d->openList();
    d->openList();
    EXPECT_EQ(liveOverlays(window.get()), 1);
    settle();
    // The first overlay must be deleted, not merely hidden, so after settle() a single object
    // remains.
    EXPECT_EQ(anyOverlays(window.get()), 1);
}

// The control does not filter out an unchanged value; an owner that cares about changes has to
// compare for itself.
TEST_F(ListFixture, ChoosingTheCurrentValueIsReportedToo) {
    auto* d = dropdown(5, "item 2");
    tap(d);
    tapRow(d->listView(), 2);
    EXPECT_EQ(chosen, (std::vector<QString>{"item 2"}));
}

TEST_F(ListFixture, HoverFollowsThePointer) {
    std::vector<std::pair<int, bool>> painted;
    auto* d = new CoustomDropDownMenu<QString>([](const QString&) {}, 180, 28, {}, names(4), 24,
                                               [&](QPainter&, const QRect&, const QString& item, bool hovered) {
                                                   // The last digit of the text serves as the row
                                                   // number, which is unique only up to ten rows; this
                                                   // list has four.
                                                   painted.emplace_back(item.back().digitValue(), hovered);
                                               },
                                               {}, window.get());
    d->show();
    d->openList();
    ChoiceList* list = d->listView();
    EXPECT_EQ(list->hoveredIndex(), -1);
    QTest::mouseMove(list->viewport(), list->rowRect(2).center());
    QTRY_COMPARE(list->hoveredIndex(), 2);
    // Drops what was painted before the hover. repaint() then paints at once, so the records can
    // be read without waiting for events.
    painted.clear();
    list->viewport()->repaint();
    EXPECT_NE(std::find(painted.begin(), painted.end(), std::pair<int, bool>{2, true}), painted.end());
    EXPECT_NE(std::find(painted.begin(), painted.end(), std::pair<int, bool>{1, false}), painted.end());
}

TEST_F(ListFixture, DropdownOpensOnePixelBelowWithTheMenuWidth) {
    DropDownOptions options;
    options.menuWidth = 300;
    auto* d = dropdown(3, {}, options);
    tap(d);
    ChoiceList* list = d->listView();
    // The dropdown's top at 60, its height of 28 and a gap of 1 put the list at 89.
    EXPECT_EQ(list->mapTo(window.get(), QPoint(0, 0)), QPoint(100, 60 + 28 + 1));
    EXPECT_EQ(list->width(), 300);
    // Closed first so that the final count of 1 belongs to the second dropdown alone.
    d->closeList();
    auto* plain = dropdown(3, {});
    tap(plain);
    EXPECT_EQ(plain->listView()->width(), 180);
    EXPECT_EQ(liveOverlays(window.get()), 1);
}

TEST_F(ListFixture, DisabledDropdownIgnoresTaps) {
    DropDownOptions options;
    options.enabled = false;
    auto* d = dropdown(3, "item 0", options);
    tap(d);
    // Calling openList() directly must be refused as well, not just the tap.
    d->openList();
    EXPECT_FALSE(d->isListOpen());
    EXPECT_EQ(liveOverlays(window.get()), 0);
    // Drawn with a light-grey frame.
    const QImage face = d->grab().toImage();
    // Row 0 at half the width lies on the top frame line, away from corners and text.
    EXPECT_EQ(QColor(face.pixel(d->width() / 2, 0)), style::kLightGrey);
    d->setEnabled(true);
    EXPECT_EQ(QColor(d->grab().toImage().pixel(d->width() / 2, 0)), QColor::fromRgba(0xFF999999));
}

TEST_F(ListFixture, ListWithoutFixedHeightStopsAtTheWindowBottomAndScrolls) {
    auto* d = dropdown(100, "item 50");
    tap(d);
    ChoiceList* list = d->listView();
    // From its top at 89 the list can take 500 - 89 = 411 pixels, while 100 rows need 2400, so it
    // ends at the window's edge and scrolls.
    EXPECT_EQ(list->mapTo(window.get(), QPoint(0, list->height())).y(), window->height());
    EXPECT_GT(list->maxScrollOffset(), 0);
    EXPECT_EQ(list->scrollOffset(), 0) << "only a list of fixed height scrolls to its value";
}

struct ScrollCase {
    int count;
    std::optional<QString> value;
    int expectedOffset;
    // GoogleTest finds this by argument-dependent lookup and prints the case readably. The table
    // below has no name function, so this text is what identifies a failing row.
    friend void PrintTo(const ScrollCase& c, std::ostream* os) {
        *os << c.count << " rows, value " << (c.value ? c.value->toStdString() : "none");
    }
};

// ListFixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DropdownScroll : public ListFixture, public ::testing::WithParamInterface<ScrollCase> {};

// The offset is the row times 24, limited to the rows' total height less 238 and never below 0.
// Row 10 gives 240; row 45 would give 1080 but stops at 1200 - 238 = 962; five rows take 120
// pixels and never scroll. A missing or unknown value leaves the list at the top.
TEST_P(DropdownScroll, OpensScrolledToTheValueButNoFurtherThanTheEnd) {
    const ScrollCase& c = GetParam();
    DropDownOptions options;
    options.menuHeight = 240;
    auto* d = dropdown(c.count, c.value, options);
    tap(d);
    ChoiceList* list = d->listView();
    ASSERT_NE(list, nullptr);
    // A fixed height holds for short lists too: the table's five-row case is also 240 high.
    EXPECT_EQ(list->height(), 240);
    EXPECT_EQ(list->scrollOffset(), c.expectedOffset);
}

// 240 high with a 1-pixel frame: 238 pixels of rows in view; 50 rows of 24 are 1200 pixels.
INSTANTIATE_TEST_SUITE_P(Table, DropdownScroll,
                         ::testing::Values(ScrollCase{50, std::nullopt, 0}, ScrollCase{50, QString("absent"), 0},
                                           ScrollCase{50, QString("item 0"), 0},
                                           ScrollCase{50, QString("item 1"), 24},
                                           ScrollCase{50, QString("item 10"), 240},
                                           ScrollCase{50, QString("item 40"), 960},
                                           ScrollCase{50, QString("item 45"), 1200 - 238},
                                           ScrollCase{50, QString("item 49"), 1200 - 238},
                                           ScrollCase{5, QString("item 4"), 0}));

TEST_F(ListFixture, DeletingTheControlWhileItsListIsOpenLeavesNoOverlay) {
    auto* d = dropdown(20, "item 3");
    auto* c = combo([](const QString&) {});
    tap(d);
    // tap() sends the click straight to the combo box, so its list opens although the dropdown's
    // overlay already covers the window.
    tap(c);
    EXPECT_EQ(liveOverlays(window.get()), 2);
    delete d;
    // Deleting a control must take away its own overlay at once and leave the other control's list
    // open.
    EXPECT_EQ(liveOverlays(window.get()), 1);
    delete c;
    EXPECT_EQ(liveOverlays(window.get()), 0);
    settle();
    EXPECT_EQ(anyOverlays(window.get()), 0);
}

TEST_F(ListFixture, OwnerDeletingTheControlFromItsChoiceIsSafe) {
    // Declared before the control is made, so the callback, which captures it by reference, sees
    // the pointer assigned later and can clear it.
    CoustomDropDownMenu<QString>* d = nullptr;
    d = new CoustomDropDownMenu<QString>(
        [&](const QString& s) {
            chosen.push_back(s);
            delete d;  // the owner rebuilds without this control
            d = nullptr;
        },
        180, 28, {}, names(4), 24, paintNothing, {}, window.get());
    d->show();
    d->openList();
    ChoiceList* list = d->listView();
    // The control is deleted while this click on its list is still being handled, so the code that
    // calls the callback must not use the control after it returns.
    tapRow(list, 1);
    EXPECT_EQ(chosen, (std::vector<QString>{"item 1"}));
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(liveOverlays(window.get()), 0);
    settle();
    EXPECT_EQ(anyOverlays(window.get()), 0);
}

TEST_F(ListFixture, WindowResizeKeepsTheOverlayOverTheWholeWindow) {
    auto* c = combo([](const QString&) {});
    tap(c);
    // Resized while the list is open. An overlay that kept its first size would leave a strip of
    // the window where a press no longer closes the list.
    window->resize(700, 550);
    QApplication::processEvents();
    EXPECT_EQ(OverlayEntry::entriesOf(window.get()).first()->geometry(), window->rect());
}

} // namespace
