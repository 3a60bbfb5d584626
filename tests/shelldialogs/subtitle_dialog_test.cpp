// Subtitle-template dialog: the style kept between openings, the label's limit and editing,
// what Create hands over, the colour picker's OK and Cancel, the preview's style.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "controls/control_test_support.h"
#include "support/list_picking.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/font/system_font_selector.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/toolbar/subtitle_dialog.h"

using namespace tressel;
using namespace tressel::testing;

namespace {

// Drives a real subtitle dialog with clicks, key strokes and direct calls, then compares three
// places: the SubtitleStyle, the dialog's widgets and the recorded create calls. Each test builds
// its own Fixture, opens the dialog on the fixture's window and, where closing matters, waits on
// the watched outcome. The style belongs to the fixture and not to the dialog, so a change made in
// one opening is found by the next, and a test may read or write it while the dialog is up. Tests
// that don't look at Cancel or Create end the dialog with done(0).
struct Created {
    QString label, family;
    double size = 0;
    QColor color;
    bool bold = false, italic = false, underline = false, strikeout = false;
};

struct Fixture {
    std::unique_ptr<QWidget> window = shownWindow();
    // Beta is listed before Alpha on purpose: a choice by name gives Alpha, a choice by list
    // position would give Beta.
    AppModel model{QList<FontData>{{"Beta", kAnsiCharSet}, {"Alpha", kAnsiCharSet}}};
    SubtitleStyle style; // a fresh run
    QList<Created> created;

    // Opens a new dialog over the same style object. Each call replaces result, so wait for the
    // earlier outcome before opening again, or that opening can no longer be watched through the
    // fixture.
    SubtitleDialog* open() {
        auto* dialog = new SubtitleDialog(
            [this](QString label, QString family, double size, QColor color, bool b, bool i, bool u, bool s) -> QCoro::Task<> {
                // The values are stored by position, so the order of the four flags must match the
                // fields of Created; a swap would still compile, since all four are bool.
                created.append({label, family, size, color, b, i, u, s});
                co_return;
            },
            model, window.get(), style);
        result = watch(openDialog(dialog));
        return dialog;
    }
    std::shared_ptr<Outcome<int>> result;
};

// Gives null when the dialog on top is of another type, so callers assert the pointer before using
// it.
ColorPickerDialog* topPicker(QWidget* window) { return qobject_cast<ColorPickerDialog*>(DialogStack::of(window).top()); }

TEST(SubtitleDialog, StartsMagentaAndTakesTheFirstInstalledFamily) {
    Fixture f;
    SubtitleDialog* dialog = f.open();
    EXPECT_EQ(f.style.currentColor, QColor(0xFF, 0x00, 0xFF, 0xFF));
    EXPECT_EQ(f.style.pickerColor, QColor(0xFF, 0x00, 0xFF, 0xFF));
    EXPECT_EQ(f.style.fontFamily, "Alpha"); // not installed (none): the first by name
    EXPECT_EQ(dialog->sizeMenu()->text(), "36");
    EXPECT_EQ(dialog->preview()->text(), "字幕模板");
    EXPECT_EQ(dialog->width(), 600);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Closing completes through the event loop, so the test runs the loop until done is set, for
    // at most five seconds, before it checks that Cancel created nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.result->done; }, 5000));
    EXPECT_TRUE(f.created.isEmpty());
}

TEST(SubtitleDialog, TheStyleIsKeptForTheNextOpeningAndTheLabelIsNot) {
    Fixture f;
    SubtitleDialog* dialog = f.open();
    // The label field starts read-only, so editing has to be on before the key strokes or they
    // would be dropped.
    dialog->setEditing(true);
    QTest::keyClicks(dialog->labelField(), "first");
    QTest::mouseClick(dialog->boldButton(), Qt::LeftButton);
    dialog->_onSelect("48");
    dialog->_onSelectFontFamily("Beta");
    // The colours are written straight into the style, without the picker. Create must still hand
    // over 0x123456, which shows that it takes the colour from the style when clicked.
    f.style.pickerColor = QColor(0x12, 0x34, 0x56);
    f.style.currentColor = f.style.pickerColor;
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.result->done; }, 5000));
    ASSERT_EQ(f.created.size(), 1);
    const Created& c = f.created.front();
    EXPECT_EQ(c.label, "first");
    EXPECT_EQ(c.family, "Beta");
    EXPECT_EQ(c.size, 48);
    EXPECT_EQ(c.color, QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(c.bold);
    EXPECT_FALSE(c.italic || c.underline || c.strikeout);
    settle();

    SubtitleDialog* again = f.open();
    // Label and editing state live in the dialog object and start afresh, while size, family, bold
    // and colour come back from the style.
    EXPECT_EQ(again->labelText(), "");
    EXPECT_FALSE(again->isEditing());
    EXPECT_EQ(again->sizeMenu()->text(), "48");
    EXPECT_EQ(again->fontSelector()->selected()->name, "Beta");
    EXPECT_TRUE(again->preview()->font().bold());
    EXPECT_EQ(again->preview()->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    // An empty label is created as it stands.
    QTest::mouseClick(again->createButton(), Qt::LeftButton);
    // The second open() replaced result, so this waits for the second dialog and not for the one
    // that is already done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.result->done; }, 5000));
    ASSERT_EQ(f.created.size(), 2);
    EXPECT_EQ(f.created.back().label, "");
}

TEST(SubtitleDialog, TheLabelTakesThirtyCharactersAndIsEditedByItsSwitchOrADoubleClick) {
    Fixture f;
    SubtitleDialog* dialog = f.open();
    EXPECT_FALSE(dialog->isEditing());
    EXPECT_TRUE(dialog->labelField()->isReadOnly());
    QTest::mouseDClick(dialog->labelRow(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isEditing());
    EXPECT_FALSE(dialog->labelField()->isReadOnly());
    // Forty characters are typed and thirty stay; the last ten are refused as they arrive.
    QTest::keyClicks(dialog->labelField(), QString(40, QLatin1Char('x')));
    EXPECT_EQ(dialog->labelText(), QString(30, QLatin1Char('x')));
    QTest::mouseDClick(dialog->labelRow(), Qt::LeftButton); // already on: nothing
    EXPECT_TRUE(dialog->isEditing());
    // The switch toggles in both directions, unlike the double click, which can only turn editing
    // on.
    QTest::mouseClick(dialog->editSwitch(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isEditing());
    EXPECT_EQ(dialog->labelText(), QString(30, QLatin1Char('x'))); // kept
    QTest::mouseClick(dialog->editSwitch(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isEditing());
    dialog->_clearText();
    EXPECT_EQ(dialog->labelText(), "");
    dialog->done(0);
}

TEST(SubtitleDialog, SizesThatAreNotWholeNumbersChangeNothing) {
    Fixture f;
    SubtitleDialog* dialog = f.open();
    // Neither text parses as a whole number, so the size stays at its starting value of 36.
    dialog->_onSelect("abc");
    dialog->_onSelect("");
    EXPECT_EQ(f.style.fontSize, 36);
    dialog->_onSelect("12");
    EXPECT_EQ(f.style.fontSize, 12);
    EXPECT_EQ(dialog->sizeMenu()->text(), "12");
    // A size off the list keeps the entry shown before.
    f.style.fontSize = 13.7;
    // The size was changed behind the dialog's back, so a family is chosen to make it refresh. No
    // entry matches 13.7, and the menu goes on showing 12.
    dialog->_onSelectFontFamily("Beta");
    EXPECT_EQ(dialog->sizeMenu()->text(), "12");
    dialog->done(0);
}

TEST(SubtitleDialog, UnderlineAndStrikeoutTogetherShowBothLines) {
    Fixture f;
    SubtitleDialog* dialog = f.open();
    QTest::mouseClick(dialog->underlineButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->strikeoutButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->italicButton(), Qt::LeftButton);
    const QFont font = dialog->preview()->font();
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.bold());
    // The size is applied in pixels. A font sized in points would report a pixel size of -1 here.
    EXPECT_EQ(font.pixelSize(), 36);
    EXPECT_EQ(font.families().value(0), "Alpha");
    // Clearing underline must leave strikeout alone: the two are separate flags and not one shared
    // decoration.
    QTest::mouseClick(dialog->underlineButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->preview()->font().underline());
    EXPECT_TRUE(dialog->preview()->font().strikeOut());
    dialog->done(0);
}

TEST(SubtitleDialog, ACancelledPickKeepsTheTemplateColourAndIsWhereThePickerStartsNextTime) {
    Fixture f;
    SubtitleDialog* dialog = f.open();
    // The task lasts until the picker closes, so it is watched and not awaited; the picker is
    // already on top when watch returns.
    auto picking = watch(dialog->_showColorPicker());
    ColorPickerDialog* picker = topPicker(f.window.get());
    ASSERT_TRUE(picker);
    auto* colors = qobject_cast<QColorDialog*>(picker->picker());
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->currentColor(), QColor(0xFF, 0x00, 0xFF));
    // Changing the colour moves pickerColor immediately, while currentColor, which the preview
    // shows, waits for OK.
    colors->setCurrentColor(Qt::red);
    EXPECT_EQ(f.style.pickerColor, QColor(Qt::red)); // at once
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picking->done; }, 5000));
    EXPECT_EQ(f.style.currentColor, QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(dialog->preview()->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0xFF));
    settle();

    // After the cancel the two colours differ: pickerColor is red and currentColor magenta. The
    // picker opens with red, and OK without any further change copies it to the template.
    picking = watch(dialog->_showColorPicker());
    picker = topPicker(f.window.get());
    ASSERT_TRUE(picker);
    EXPECT_EQ(qobject_cast<QColorDialog*>(picker->picker())->currentColor(), QColor(Qt::red));
    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picking->done; }, 5000));
    EXPECT_EQ(f.style.currentColor, QColor(Qt::red));
    EXPECT_EQ(dialog->preview()->palette().color(QPalette::WindowText), QColor(Qt::red));
    dialog->done(0);
}

TEST(SubtitleDialog, ThePickerShowsTheTypedColourAsHsl) {
    Fixture f;
    SubtitleDialog* dialog = f.open();
    auto picking = watch(dialog->_showColorPicker());
    ColorPickerDialog* picker = topPicker(f.window.get());
    ASSERT_TRUE(picker);
    // The hexadecimal field: the stock picker's one line field outside its number boxes.
    QLineEdit* hex = nullptr;
    for (QLineEdit* field : picker->picker()->findChildren<QLineEdit*>()) {
        // A spin box holds its own line edit as a child, so fields with a spin box as parent are
        // passed over.
        if (!qobject_cast<QAbstractSpinBox*>(field->parentWidget())) hex = field;
    }
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->width(), 120);
    struct Case {
        const char* typed;
        int hue, saturation, lightness;
    };
    // Hue runs in degrees, the other two from 0 to 255. For #336699 the channels are 51, 102 and
    // 153: lightness is (153 + 51) / 2 = 102, saturation 102 / 204 = 0.5, shown as 128, and hue
    // 240 - 30 = 210. Greys have no hue, for which QColor reports -1; the picker has to show 0.
    const Case cases[] = {{"#336699", 210, 128, 102}, {"#ff0000", 0, 255, 128}, {"#808080", 0, 0, 128},
                          {"#ffffff", 0, 0, 255}};
    for (const Case& c : cases) {
        hex->setFocus();
        // Selecting the old text lets the first key replace it, so each case starts from an empty
        // field.
        hex->selectAll();
        QTest::keyClicks(hex, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.style.pickerColor, QColor(QString::fromLatin1(c.typed))) << c.typed;
        EXPECT_EQ(picker->hslValue(0)->text(), QString::number(c.hue)) << c.typed;
        EXPECT_EQ(picker->hslValue(1)->text(), QString::number(c.saturation)) << c.typed;
        EXPECT_EQ(picker->hslValue(2)->text(), QString::number(c.lightness)) << c.typed;
        EXPECT_TRUE(picker->hslValue(2)->isVisible());
    }
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picking->done; }, 5000));
    dialog->done(0);
}

TEST(SubtitleDialog, EveryEntryOfItsListsCanBeChosenWhereTheUserSeesIt) {
    Fixture f;
    QList<FontData> families;
    // The number is padded to two digits, as in "Family 07", so that sorting by name keeps the
    // numeric order.
    for (int i = 0; i < 30; ++i) families.append({QStringLiteral("Family %1").arg(i, 2, 10, QChar('0')), kAnsiCharSet});
    f.model.setFontFamilies(families);
    SubtitleDialog* dialog = f.open();
    // Entries are picked where they appear on screen, so the window has to be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    const int familyCount = int(dialog->fontSelector()->fonts().size());
    ASSERT_EQ(familyCount, 30);
    for (int i = 0; i < familyCount; ++i) {
        CoustomDropDownMenu<FontData>* menu = dialog->fontSelector()->menu();
        const QString family = dialog->fontSelector()->fonts().at(i).name;
        // pickEntry returns an empty string on success and otherwise a text that goes into the
        // failure message.
        const QString met = test::pickEntry(menu, [menu] { return menu->listView(); }, i, 240);
        EXPECT_TRUE(met.isEmpty()) << "family " << i << ": " << met.toStdString();
        EXPECT_EQ(f.style.fontFamily, family);
        EXPECT_EQ(dialog->fontSelector()->menu()->text(), family);
        // A list left open by a failed pick is closed, so that one failure doesn't spoil the
        // entries after it.
        if (menu->isListOpen()) menu->closeList();
    }
    for (int i = 0; i < fontSizes().size(); ++i) {
        CoustomDropDownMenu<QString>* menu = dialog->sizeMenu();
        const QString met = test::pickEntry(menu, [menu] { return menu->listView(); }, i, 240);
        EXPECT_TRUE(met.isEmpty()) << "size " << fontSizes().at(i).toStdString() << ": " << met.toStdString();
        // Each size is compared as an integer, in line with the rule that only whole numbers are
        // accepted.
        EXPECT_EQ(f.style.fontSize, fontSizes().at(i).toInt());
        EXPECT_EQ(dialog->sizeMenu()->text(), fontSizes().at(i));
        if (menu->isListOpen()) menu->closeList();
    }
    dialog->done(0);
}

} // namespace
