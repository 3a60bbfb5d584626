// Image buttons, the radio button, the slider and the scrolling text.
#include <QScrollBar>
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/scroll_text_widget.h"
#include "tressel/ui/widget/parts/styled_radio_button.h"

using namespace tressel;
using namespace tressel::testing;
using namespace std::chrono_literals;

namespace {

// The click goes straight to the widget, wherever the real pointer is.
void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// Hover is set by a made-up event and the real pointer does not move, so the outcome does not
// depend on the desktop.
void enter(QWidget* w) {
    QEnterEvent e(w->rect().center(), w->mapToGlobal(w->rect().center()), w->mapToGlobal(w->rect().center()));
    QApplication::sendEvent(w, &e);
}

// Also called right after show(), to clear a hover caused by the real pointer resting where the
// window opened.
void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Chosen wins over hovered, and disabled cancels the hover: a disabled button that is not chosen
// shows the default image even under the pointer. Only the chosen state has a disabled image of
// its own.
TEST(RadioImage, Table) {
    struct Case {
        bool chosen, enabled, hovered;
        const char* image;
    };
    for (const Case& c : {Case{true, true, false, "assets/images/radio_check.png"},
                          Case{true, true, true, "assets/images/radio_check.png"},
                          Case{true, false, false, "assets/images/radio_check_disabled.png"},
                          Case{false, true, true, "assets/images/radio_hover.png"},
                          Case{false, true, false, "assets/images/radio_default.png"},
                          Case{false, false, true, "assets/images/radio_default.png"}}) {
        EXPECT_EQ(radioImagePath(c.chosen, c.enabled, c.hovered), QString(c.image))
            << c.chosen << c.enabled << c.hovered;
    }
}

// The button's value and the group's value are both 2, so it starts chosen, and two taps give two
// reports of 2. The final count of 2 covers both the tap while disabled and setGroupValue(), which
// must not report.
TEST(StyledRadioButton, ReportsItsValueAgainWhenChosenAndNothingWhenDisabled) {
    auto window = shownWindow();
    std::vector<int> reports;
    auto* radio = new StyledRadioButton<int>("1080P", true, 2, 2, [&](const int& v) { reports.push_back(v); },
                                             window.get());
    radio->show();
    leave(radio);
    EXPECT_TRUE(radio->isChosen());
    tap(radio);
    tap(radio);
    EXPECT_EQ(reports, (std::vector<int>{2, 2}));
    radio->setGroupValue(1);
    enter(radio);
    EXPECT_EQ(radio->imagePath(), "assets/images/radio_hover.png");
    leave(radio);
    EXPECT_EQ(radio->imagePath(), "assets/images/radio_default.png");
    radio->setEnabled(false);
    enter(radio);
    EXPECT_EQ(radio->imagePath(), "assets/images/radio_default.png") << "the pointer counts only while enabled";
    tap(radio);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_GE(radio->width(), 14 + 8);
}

// The callback carries no value: the owner flips its own flag and hands the result back through
// setChecked().
TEST(CustomCheckBox, PressReportsAndTheOwnerPassesTheNewState) {
    auto window = shownWindow();
    bool checked = false;
    // Declared ahead of the constructor call because the callback captures it by reference; it is
    // set before the first press can arrive.
    CustomCheckBox* box = nullptr;
    box = new CustomCheckBox(checked, QSize(16, 16), [&] {
        checked = !checked;
        box->setChecked(checked);
    }, window.get());
    box->show();
    leave(box);  // wherever the test's pointer happens to be
    tap(box);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(box->isChecked());
    // Tinted blue under the pointer, black otherwise.
    auto darkest = [](const QImage& image) {
        // Starts from white and looks only at fully opaque pixels, so soft edges do not count. An
        // image without such pixels gives white, which fails the check for black.
        QColor best(Qt::white);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255 && c.lightness() < best.lightness()) best = c;
            }
        return best;
    };
    EXPECT_EQ(darkest(box->grab().toImage()), QColor(Qt::black));
    enter(box);
    const QColor hovered = darkest(box->grab().toImage());
    // Asks for a clear lead of blue over red and leaves the exact shade open.
    EXPECT_GT(hovered.blue(), hovered.red() + 100);
}

// One solid colour per state lets a single pixel tell which image was drawn: red plain, green
// hovered, blue selected. Selected wins whether or not the pointer is over the button.
TEST(SelectableButton, ShowsSelectedThenHoverThenPlainImage) {
    auto window = shownWindow();
    auto solid = [](QColor c) {
        QPixmap p(20, 20);
        p.fill(c);
        return p;
    };
    int presses = 0;
    auto* button = new SelectableButton(QSize(30, 30), solid(Qt::red), solid(Qt::green), solid(Qt::blue), false,
                                        [&] { ++presses; }, window.get());
    button->show();
    leave(button);
    // Grabs the button anew at each call, so it shows the state of that moment. A 20-pixel image
    // covers (15, 15) both when centred in the 30-pixel button and when drawn from its corner.
    auto centre = [&] { return button->grab().toImage().pixelColor(15, 15); };
    EXPECT_EQ(centre(), QColor(Qt::red));
    enter(button);
    EXPECT_EQ(centre(), QColor(Qt::green));
    button->setSelected(true);
    EXPECT_EQ(centre(), QColor(Qt::blue));
    leave(button);
    EXPECT_EQ(centre(), QColor(Qt::blue));
    tap(button);
    EXPECT_EQ(presses, 1);
}

TEST(StyledIconButton, HoverImageAndTooltip) {
    auto window = shownWindow();
    QPixmap plain(10, 10), hover(10, 10);
    plain.fill(Qt::gray);
    hover.fill(Qt::blue);
    int presses = 0;
    auto* button = new StyledIconButton(QSize(24, 24), plain, hover, [&] { ++presses; }, "Delete", window.get());
    button->show();
    leave(button);
    EXPECT_EQ(button->toolTip(), "Delete");
    // A 10-pixel image centred in 24 pixels covers 7 to 16, so the point (12, 12) lies inside it.
    EXPECT_EQ(button->grab().toImage().pixelColor(12, 12), QColor(Qt::gray));
    enter(button);
    EXPECT_EQ(button->grab().toImage().pixelColor(12, 12), QColor(Qt::blue));
    tap(button);
    EXPECT_EQ(presses, 1);
}

// Covers the mapping between pixels and values first, then a real drag, then other divisions. With
// the track starting at x = 6 and 200 pixels long, two pixels are one unit of the range 0 to 100.
TEST(CustomSlider, ReportsDraggedValuesOnTheDivisions) {
    auto window = shownWindow();
    std::vector<double> values;
    auto* slider = new CustomSlider(0, [&](double v) { values.push_back(v); }, 0, 100, 10, false, window.get());
    slider->setGeometry(0, 0, 212, 20);  // 200 pixels of track between the handle's half widths
    slider->show();
    EXPECT_DOUBLE_EQ(slider->valueAt(6), 0);
    EXPECT_DOUBLE_EQ(slider->valueAt(6 + 100), 50);
    // 113 of 200 pixels is 56.5, and with ten divisions the steps are 10 apart, so it becomes 60.
    EXPECT_DOUBLE_EQ(slider->valueAt(6 + 113), 60) << "snapped to the nearest division";
    // Positions beyond either end of the track are held to the range.
    EXPECT_DOUBLE_EQ(slider->valueAt(-50), 0);
    EXPECT_DOUBLE_EQ(slider->valueAt(500), 100);
    EXPECT_DOUBLE_EQ(slider->positionOf(50), 106);

    // Inactive colours still report drags.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(6 + 40, 10));
    // Built by hand so that the move carries the held left button, which makes it a drag; the move
    // itself names no button.
    QMouseEvent move(QEvent::MouseMove, QPointF(6 + 160, 10), slider->mapToGlobal(QPointF(6 + 160, 10)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(slider, &move);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(6 + 160, 10));
    // The press at 40 pixels gives 20 and the move to 160 gives 80. The release at the same place
    // adds no third report.
    EXPECT_EQ(values, (std::vector<double>{20, 80}));

    // A width of 112 leaves 100 pixels of track, so 33 pixels are 0.33 of the range 0 to 1.
    CustomSlider free(0.5, nullptr, 0, 1, 0, true);
    free.resize(112, 20);
    EXPECT_NEAR(free.valueAt(6 + 33), 0.33, 1e-9) << "no divisions: continuous";

    // Four divisions are 25 apart, and 56.5 lies nearer to 50 than to 75. With 0 divisions the
    // same position gives 56.5 unrounded.
    slider->setDivisions(4);
    EXPECT_DOUBLE_EQ(slider->valueAt(6 + 113), 50) << "snapped to the new divisions";
    slider->setDivisions(0);
    EXPECT_DOUBLE_EQ(slider->valueAt(6 + 113), 56.5);
}

// At value 50 the handle sits at x = 106, so x = 20 samples the track before it and x = 190 the
// track after it, both at mid height.
TEST(CustomSlider, TrackColoursFollowTheActiveFlag) {
    auto window = shownWindow();
    auto* slider = new CustomSlider(50, nullptr, 0, 100, 0, true, window.get());
    slider->setGeometry(0, 0, 212, 20);
    slider->show();
    QImage image = slider->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 10), style::kBlue);
    slider->setActive(false);
    image = slider->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 10), style::kPaleBlue);
    EXPECT_EQ(image.pixelColor(190, 10), style::kLightGrey);
}

TEST(ScrollTextWidget, JumpsToItsEndOneHundredMillisecondsAfterEachChange) {
    // Must exist before the widget, since it replaces only timers made during its life. Being
    // declared first, it is also destroyed after the window and the text in it.
    FakeClock clock;
    auto window = shownWindow();
    auto* text = new ScrollTextWidget("short", style::uiFont(12), Qt::black, window.get());
    text->setGeometry(0, 0, 120, 24);
    text->show();
    text->setText(QString(200, QLatin1Char('x')) + "/end.orv2");
    QApplication::processEvents();
    // With no overflow the maximum would be 0, and the later comparisons would hold without any
    // scrolling.
    ASSERT_GT(text->maxScrollOffset(), 0);
    // Stops one millisecond short of the delay to show that the jump has not come early; the next
    // millisecond makes the timer due.
    clock.advance(99ms);
    EXPECT_EQ(text->scrollOffset(), 0);
    clock.advance(1ms);
    EXPECT_EQ(text->scrollOffset(), text->maxScrollOffset());
    // Moves back to the start by hand, so that the second jump can only come from the new change
    // of text.
    text->horizontalScrollBar()->setValue(0);
    text->setText(text->text() + "x");
    clock.advance(100ms);
    EXPECT_EQ(text->scrollOffset(), text->maxScrollOffset());
}

// The list is kept by hand: an image newly used by a control has to be added here to be covered by
// this test.
TEST(ControlAssets, EveryImageTheControlsNameLoads) {
    for (const char* path : {"assets/images/spinbox_up.png", "assets/images/spinbox_down.png",
                             "assets/images/slider_handle.png", "assets/images/black_checkbox_checked.png",
                             "assets/images/black_checkbox_unchecked.png", "assets/images/radio_check.png",
                             "assets/images/radio_check_disabled.png", "assets/images/radio_hover.png",
                             "assets/images/radio_default.png", "assets/images/dialog_close.png",
                             "assets/images/dialog_notice.png", "assets/images/font_family.png",
                             "assets/images/icon.png"}) {
        EXPECT_FALSE(assetPixmap(path).isNull()) << path;
    }
}

} // namespace
