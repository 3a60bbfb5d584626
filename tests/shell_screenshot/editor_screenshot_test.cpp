// The editor started as the README's run command starts it, on a real X display: its window
// is titled "Dorvane" and is 1280 x 760, and a grab of it shows the main window, in Chinese by
// default and in English once the language is switched and the editor started again.
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/editor_on_display.h"

namespace {

using tressel::test::EditorOnDisplay;
using tressel::test::EditorShot;

// Share of the pixels of `area` that differ clearly from its most common colour.
double inkOf(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(ground)) > 40) ++inked;
    return double(inked) / (area.width() * area.height());
}

double meanGray(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

// Share of the pixels of `area` that differ clearly between the two images.
double differenceOf(const QImage& a, const QImage& b, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40) ++differing;
    return double(differing) / (area.width() * area.height());
}

TEST(EditorScreenshot, TheWindowIsTitledAndSizedAndFollowsTheLanguageAfterARestart) {
    const QByteArray display = qgetenv("TRESSEL_TEST_DISPLAY");
    if (display.isEmpty()) GTEST_SKIP() << "TRESSEL_TEST_DISPLAY is not set";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EditorOnDisplay editor(dir.path(), display);

    // Under load the first paint can come late: grabs are taken until the window shows all
    // that is checked below, the preview's first pass included.
    const auto painted = [](const QImage& image) {
        return image.size() == QSize(1280, 760) && inkOf(image, QRect(0, 484, 700, 48)) > 0.02 &&
               meanGray(image, QRect(20, 60, 600, 380)) > 230 && inkOf(image, QRect(0, 4, 340, 30)) > 0.02 &&
               meanGray(image, QRect(760, 100, 480, 280)) < 60;
    };
    QString failure;
    const std::optional<EditorShot> chinese = editor.startAndGrab(failure, {}, 0, painted);
    ASSERT_TRUE(chinese.has_value()) << failure.toStdString();
    EXPECT_EQ(chinese->title, "Dorvane");
    EXPECT_EQ(chinese->size, QSize(1280, 760));
    ASSERT_EQ(chinese->image.size(), QSize(1280, 760));

    editor.setLanguage("en");
    const std::optional<EditorShot> english = editor.startAndGrab(failure, {}, 0, painted);
    ASSERT_TRUE(english.has_value()) << failure.toStdString();
    EXPECT_EQ(english->title, "Dorvane");
    EXPECT_EQ(english->size, QSize(1280, 760));
    ASSERT_EQ(english->image.size(), QSize(1280, 760));

    // The main window: menu entries in the strip at the top, an empty pane at the top left, the
    // preview's dark canvas at the top right, the edit toolbar along the middle.
    for (const EditorShot* shot : {&*chinese, &*english}) {
        SCOPED_TRACE(shot == &*chinese ? "Chinese" : "English");
        const QImage& image = shot->image;
        EXPECT_GT(inkOf(image, QRect(0, 4, 340, 30)), 0.02) << "the menu entries";
        EXPECT_LT(meanGray(image, QRect(760, 100, 480, 280)), 60) << "the preview canvas";
        EXPECT_GT(meanGray(image, QRect(20, 60, 600, 380)), 230) << "the empty resource pane";
        EXPECT_GT(inkOf(image, QRect(0, 484, 700, 48)), 0.02) << "the edit toolbar";
    }
    // The same window in the other language: the menu entries read differently.
    EXPECT_GT(differenceOf(chinese->image, english->image, QRect(0, 4, 340, 30)), 0.02);
    EXPECT_LT(differenceOf(chinese->image, english->image, QRect(760, 100, 480, 280)), 0.01);
}

} // namespace
