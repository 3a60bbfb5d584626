// SystemFontSelector: the model's families sorted by code units, the fallback family reported
// while it is shown, and what each row draws.
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/widget/font/system_font_selector.h"

using namespace tressel;
using namespace tressel::testing;

namespace {

// Runs the selector over ten fixed families, unordered and mixed in script, case and charset, so
// most checks don't depend on the fonts installed. The selector sorts the list it is given, shows
// the wanted family or falls back to the first one, and calls back for a fallback or a choice from
// the list. Tests collect those calls in reported, so an empty or unchanged vector proves silence.
// The row tests at the end use the static helpers alone, without a selector.
QList<FontData> machineFonts() {
    return {{"微软雅黑", kGb2312CharSet}, {"arial", kAnsiCharSet},      {"Symbol", kSymbolCharSet},
            {"Zapf", kAnsiCharSet},       {"Arial", kAnsiCharSet},      {"新細明體", kChineseBig5CharSet},
            {"NumberOnly", kAnsiCharSet}, {"_Hidden", kAnsiCharSet},    {"Ärger", kAnsiCharSet},
            {"b", kAnsiCharSet}};
}

// Keeps the order of the list, so a comparison checks the sorting as well as the contents.
QStringList namesOf(const QList<FontData>& fonts) {
    QStringList names;
    for (const auto& f : fonts) names << f.name;
    return names;
}

TEST(FontSizes, TheTwentyOneSizes) {
    EXPECT_EQ(fontSizes(), (QStringList{"6", "7", "8", "9", "10", "12", "14", "16", "18", "20", "22", "24", "26",
                                         "28", "36", "48", "64", "72", "84", "96", "120"}));
}

TEST(SystemFontSelector, SortsTheModelsListInPlaceByCodeUnits) {
    auto window = shownWindow();
    AppModel model(machineFonts());
    std::vector<QString> reported;
    SystemFontSelector selector(model, QString("Arial"), 200, 240, [&](const QString& f) { reported.push_back(f); },
                                window.get());
    // Code units put the capitals first, then the underscore (0x5F), the small letters (from
    // 0x61), "Ä" (0xC4) and last the Chinese names. A locale-aware sort would move "Ärger" next to
    // "Arial" and fail here.
    const QStringList expected{"Arial", "NumberOnly", "Symbol", "Zapf", "_Hidden", "arial", "b", "Ärger",
                               "微软雅黑", "新細明體"};
    EXPECT_EQ(namesOf(selector.fonts()), expected);
    EXPECT_EQ(namesOf(model.fontFamilies()), expected) << "the model's list is sorted too";
    // Every name starting with a capital Latin letter comes before every one starting with a small one.
    EXPECT_LT(expected.indexOf("Zapf"), expected.indexOf("arial"));
    // The menu must receive the list after sorting, since its row numbers are matched to this
    // order.
    EXPECT_EQ(namesOf(selector.menu()->items()), expected);
}

TEST(SystemFontSelector, AnInstalledValueIsShownWithoutReporting) {
    auto window = shownWindow();
    QList<FontData> fonts = machineFonts();
    std::vector<QString> reported;
    SystemFontSelector selector(fonts, QString("微软雅黑"), 200, 240, [&](const QString& f) { reported.push_back(f); },
                                window.get());
    ASSERT_TRUE(selector.selected());
    EXPECT_EQ(selector.selected()->name, "微软雅黑");
    EXPECT_EQ(selector.menu()->text(), "微软雅黑");
    // The owner already holds this value, so reporting it back would be a change that nobody made.
    EXPECT_TRUE(reported.empty());
}

TEST(SystemFontSelector, AMissingOrNoValueFallsBackToTheFirstFamilyAndReportsIt) {
    auto window = shownWindow();
    // Two ways to have no usable value: a name that isn't in the list, and no name at all. Each
    // pass takes a fresh list, because the selector reorders the one it gets.
    for (std::optional<QString> value : {std::optional<QString>("Not Installed"), std::optional<QString>()}) {
        QList<FontData> fonts = machineFonts();
        std::vector<QString> reported;
        SystemFontSelector selector(fonts, value, 200, 240, [&](const QString& f) { reported.push_back(f); },
                                    window.get());
        // Reported during construction already. "First" means first after sorting: the unsorted
        // list starts with "微软雅黑", yet the fallback is "Arial".
        EXPECT_EQ(reported, (std::vector<QString>{"Arial"}));
        ASSERT_TRUE(selector.selected());
        EXPECT_EQ(selector.selected()->name, "Arial");
        // The owner passes the reported family back: nothing more is reported.
        selector.setValue(QString("Arial"));
        EXPECT_EQ(reported.size(), 1u);
        // Names match exactly: another case is another family.
        selector.setValue(QString("arial"));
        EXPECT_EQ(selector.selected()->name, "arial");
        EXPECT_EQ(reported.size(), 1u);
    }
}

// With an empty list there is no family to fall back to, so the wanted "Arial" is neither shown
// nor reported.
TEST(SystemFontSelector, NoFontsNoSelectionNoReport) {
    auto window = shownWindow();
    QList<FontData> none;
    int reports = 0;
    SystemFontSelector selector(none, QString("Arial"), 200, 240, [&](const QString&) { ++reports; }, window.get());
    EXPECT_FALSE(selector.selected());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(selector.menu()->text(), "");
}

TEST(SystemFontSelector, ListSizesAndChoice) {
    auto window = shownWindow({800, 600});
    QList<FontData> fonts = machineFonts();
    std::vector<QString> reported;
    SystemFontSelector selector(fonts, QString("b"), 200, 240, [&](const QString& f) { reported.push_back(f); },
                                window.get());
    selector.move(20, 20);
    selector.show();
    EXPECT_EQ(selector.menu()->size(), QSize(200, 28));
    selector.menu()->openList();
    ChoiceList* list = selector.menu()->listView();
    ASSERT_NE(list, nullptr);
    // The 200 passed in is the width of the closed menu and the 240 the height of the list; the
    // open list is wider than its menu.
    EXPECT_EQ(list->size(), QSize(300, 240));
    EXPECT_EQ(list->itemHeight(), 24);
    // "b" is row 6 of 10; the list can scroll 10 * 24 - 238 = 2 pixels.
    EXPECT_EQ(list->scrollOffset(), 2);
    // Row 8 in sorted order is "微软雅黑". It covers pixels 192 to 216 of the content, which is in
    // view without scrolling further.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(8).center());
    EXPECT_EQ(reported, (std::vector<QString>{"微软雅黑"}));
    EXPECT_FALSE(selector.menu()->isListOpen());
}

// The sample follows the charset alone: "NumberOnly" gets Latin letters under one charset and
// Chinese under another. Whether the name is drawn in its own family depends on both: a symbol
// charset rules it out, and so does the name "NumberOnly" under either charset. A plain ANSI
// family has no sample, as its name already shows its letters.
TEST(SystemFontSelector, RowTexts) {
    struct Case {
        FontData font;
        const char* sample;
        bool ownFamily;
    };
    for (const Case& c : {Case{{"SimSun", kGb2312CharSet}, " 中文范例", true},
                          Case{{"MingLiU", kChineseBig5CharSet}, " 中文範例", true},
                          Case{{"Wingdings", kSymbolCharSet}, " AaBbZz", false},
                          Case{{"NumberOnly", kAnsiCharSet}, " AaBbZz", false},
                          Case{{"NumberOnly", kGb2312CharSet}, " 中文范例", false},
                          Case{{"Arial", kAnsiCharSet}, "", true}}) {
        EXPECT_EQ(SystemFontSelector::sampleOf(c.font), QString::fromUtf8(c.sample)) << c.font.name.toStdString();
        EXPECT_EQ(SystemFontSelector::nameInOwnFamily(c.font), c.ownFamily) << c.font.name.toStdString();
    }
}

TEST(SystemFontSelector, RowGroundFollowsTheHover) {
    QImage image(300, 24, QImage::Format_ARGB32);
    for (bool hovered : {false, true}) {
        // Cleared for each pass, so the ground of the first pass can't be taken for that of the
        // second.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SystemFontSelector::paintRow(painter, image.rect(), FontData{"Arial", kAnsiCharSet}, hovered);
        // The painter must finish before the image is read.
        painter.end();
        // A point near the right end and the top edge, away from the short name, so the ground is
        // read and not a letter.
        EXPECT_EQ(image.pixelColor(290, 2), hovered ? style::kBlue : style::kListGround);
    }
}

} // namespace
