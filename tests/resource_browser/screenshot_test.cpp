// What the browser draws, offscreen, probed pixel by pixel: the tab column's look for the current
// tab, and each page with content (materials, transitions, stickers, works), in Chinese and in
// English. Set TRESSEL_SCREENSHOT_DIR to keep the pictures.
#include <QDir>
#include <QImage>

#include "resource_support.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/ui/widget/resource/resource_sticker_page.h"
#include "tressel/ui/widget/resource/resource_transition_page.h"
#include "tressel/ui/widget/resource/resource_work_page.h"
#include "tressel/ui/widget/resource/sticker_list.h"
#include "tressel/ui/widget/resource/transition_list.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"

namespace tressel::test {
namespace {

// Draws the browser with known content once per tab and language, grabs it into an image and
// counts the pixels that match a colour rule. The fixture fills the sticker library, the material
// list and the works list first, because the checks address their cells by index. The regions come
// from the widgets' own geometry functions, translated into the coordinates of the grabbed
// picture. Most checks count pixels against a threshold, which leaves room for smoothed text
// edges. Crops of the labels outlive each window and are compared between the languages at the
// end.
const QColor kBlue(0x00, 0x9F, 0xFF);
const QColor kColumn(0xF3, 0xF3, 0xF3);

// Pixels of `image` in `rect` for which `test` holds.
int count(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& test) {
    int n = 0;
    // Clipping keeps pixelColor() inside the image; a rectangle wholly outside it counts 0.
    // QRect's bottom() and right() are the last pixels inside, hence the <= in the loops.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += test(image.pixelColor(x, y));
    return n;
}
// The tolerance is for the sum of the three channel differences: at 40, being off by 13 in each
// channel (39) passes and by 14 (42) fails. Alpha is ignored.
bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}
bool ink(QColor c) { return c.lightness() < 0xE0; }
// Greys have saturation 0 and fail. The value limit drops near-black pixels, whose saturation can
// be high without any visible colour.
bool colourful(QColor c) { return c.hsvSaturation() > 80 && c.value() > 60; }

class BrowserScreenshotTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        (void)QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 5000);
        // Written while no scan runs and before the next model is created, so that model's scan
        // finds the complete library.
        writeStickerLibrary(ResourceModel::stickerFolder());
        models.resource = ResourceModel::create();
        // The materials below go into this new model, so it has to be in place and finished first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 20000));

        auto picture = std::make_shared<EditImageData>(QStringLiteral("/pictures/meadow.png"),
                                                       std::make_shared<const QImage>(8, 8, QImage::Format_RGBA8888));
        QImage thumb(100, 56, QImage::Format_RGBA8888);
        // The material check looks for exactly this green. PNG is lossless, so encoding does not
        // shift it.
        thumb.fill(QColor(20, 200, 40));
        picture->thumbnail = encodePng(thumb);
        auto title = std::make_shared<SubtitleData>(QStringLiteral("Title-1"));
        title->color = QColor(200, 0, 0);
        // The order decides the cells: the picture is probed as cell 0 and the title as cell 1.
        ChangeStack::instance().addGroup({std::make_shared<AddMaterialChange>(models.resource, picture),
                                          std::make_shared<AddMaterialChange>(models.resource, title)});
        // The file must exist, since the date of a missing file is empty and the row's grey text
        // is counted.
        works = home.file("works/holiday film.orv2");
        ASSERT_TRUE(writeFile(works, "x"));
        models.appConfig->addWorks(works);
    }

    // The browser on `tab`, drawn.
    QImage shoot(ResourcePageIndex tab, const char* language) {
        // Chosen before the browser is built, so the browser comes up on this tab.
        models.appModel->setResourcePage(tab);
        browser = showBrowser({700, 440});
        settle(100);
        // The material list takes over the model's state here, right before the grab. On the other
        // tabs the cast gives null and this is skipped.
        if (auto* page = qobject_cast<ResourceMaterialPage*>(browser->page())) page->list()->_applyModel();
        const QImage shot = browser->grab().toImage();
        const QString keep = qEnvironmentVariable("TRESSEL_SCREENSHOT_DIR");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            // mid(18) drops as many characters as "ResourcePageIndex." has, so
            // "ResourcePageIndex.gif" with "en" becomes browser-gif-en.png.
            shot.save(QStringLiteral("%1/browser-%2-%3.png").arg(keep, toString(tab).mid(18), language));
        }
        return shot;
    }
    // Where a page's content lies in the browser's picture.
    QRect inBrowser(QWidget* widget, const QRectF& rect) const {
        // mapTo() needs `widget` to be a descendant of the browser. The result is used directly as
        // image pixels, which fits a device pixel ratio of 1.
        return QRect(widget->mapTo(browser, rect.topLeft().toPoint()), rect.size().toSize());
    }

    QString works;
    // Owned by the window: set by shoot() and dangling once the window is reset.
    ResourceWidget* browser = nullptr;
};

TEST_F(BrowserScreenshotTest, EachTabShowsItsContentInBothLanguages) {
    // Keyed by tab position (0 to 3) and language; 10 stands apart from the positions and holds a
    // transition's name.
    std::map<std::pair<int, std::string>, QImage> labels;
    for (const char* language : {"zh", "en"}) {
        useLanguage(QString::fromLatin1(language));
        for (int position = 0; position < 4; ++position) {
            const ResourcePageIndex tab = ResourceWidget::tabs()[position];
            SCOPED_TRACE(std::string(language) + " " + toString(tab).toStdString());
            const QImage shot = shoot(tab, language);

            // The column: the current tab white with its blue edge bar and a blue label.
            for (int other = 0; other < 4; ++other) {
                const QRect cell = ResourceWidget::tabRect(other);
                const bool current = other == position;
                // Compared exactly, so both probes sit on flat colour: x = 1 inside the edge bar,
                // the other near the cell's top right corner, clear of the label.
                EXPECT_EQ(shot.pixelColor(1, cell.center().y()), current ? kBlue : kColumn) << other;
                EXPECT_EQ(shot.pixelColor(cell.right() - 2, cell.top() + 3), current ? QColor(Qt::white) : kColumn);
            }
            const QRect label = ResourceWidget::tabRect(position).adjusted(38, 8, -2, -8);
            // Accepts strokes blended slightly with white: a quarter white gives about (64, 183,
            // 255), 88 away from the blue. Pure white is 351 away and fails.
            EXPECT_GT(count(shot, label, [](QColor c) { return near(c, kBlue, 120) && c.blue() > 200; }), 15);
            labels[{position, language}] = shot.copy(label);

            QWidget* page = browser->page();
            switch (tab) {
            case ResourcePageIndex::material: {
                auto* list = static_cast<ResourceMaterialPage*>(page)->list();
                const QRect picture = inBrowser(list->viewport(), material_grid::pictureRect(list->cellRectInView(0)));
                // Nine tenths rather than all of the area leaves room for anything drawn over the
                // thumbnail.
                EXPECT_GT(count(shot, picture, [](QColor c) { return c == QColor(20, 200, 40); }),
                          picture.width() * picture.height() * 9 / 10);
                const QRect box = inBrowser(list->viewport(), material_grid::pictureRect(list->cellRectInView(1)));
                // Asks for more than five full rows' worth of the exact background grey.
                EXPECT_GT(count(shot, box, [](QColor c) { return c == QColor(0xF0, 0xF0, 0xF0); }), box.width() * 5);
                EXPECT_GT(count(shot, box, [](QColor c) { return c.red() > 120 && c.green() < 100; }), 10)
                    << "the template's label in its colour";
                const QRect name = inBrowser(list->viewport(), material_grid::nameRect(list->cellRectInView(0)));
                EXPECT_GT(count(shot, name, ink), 20) << "the name line";
                break;
            }
            case ResourcePageIndex::transition: {
                auto* list = static_cast<ResourceTransitionPage*>(page)->list();
                EXPECT_EQ(list->geometry().count, 14);
                const QRectF cell = list->cellRectInView(0);
                // Cuts 20 pixels off the bottom to keep the name, which is probed in the lowest
                // 16, out of the icon's count.
                const QRect icon = inBrowser(list->viewport(), cell.adjusted(4, 4, -4, -20));
                EXPECT_GT(count(shot, icon, colourful), icon.width() * icon.height() / 2);
                const QRect name = inBrowser(list->viewport(), QRectF(cell.left(), cell.bottom() - 16, cell.width(), 16));
                EXPECT_GT(count(shot, name, [](QColor c) { return near(c, QColor(102, 102, 102), 120); }), 15);
                labels[{10, language}] = shot.copy(name);
                break;
            }
            case ResourcePageIndex::gif: {
                auto* list = static_cast<ResourceStickerPage*>(page)->list();
                // Stops the test on a wrong count, because the loop asks for the cells 0 to 2.
                ASSERT_EQ(list->geometry().count, 3);
                for (int i = 0; i < 3; ++i) {
                    const QRect cell = inBrowser(list->viewport(), list->cellRectInView(i));
                    EXPECT_GT(count(shot, cell, colourful), 20) << "sticker " << i;
                }
                break;
            }
            case ResourcePageIndex::works: {
                auto* worksPage = static_cast<ResourceWorkPage*>(page);
                const QRect row = inBrowser(worksPage->list()->viewport(), worksPage->rowRect(0));
                EXPECT_GT(count(shot, row, [](QColor c) { return c.blue() > 180 && c.red() < 120 && c.green() < 120; }),
                          30)
                    << "the blue file name";
                // Cannot count the name's pixels again: their blue is above 180, so that channel
                // alone is more than 60 away from 120.
                EXPECT_GT(count(shot, row, [](QColor c) { return near(c, QColor(120, 120, 120), 60); }), 30)
                    << "the grey date and path";
                break;
            }
            }
            // Destroys the browser and its page, so the next round builds new ones in its own
            // language. The crops are copies and stay valid.
            window.reset();
        }
    }
    for (int position : {0, 1, 2, 3, 10}) {
        // A crop that was never stored comes back as a null image for both languages. Those
        // compare equal, so the check below fails then too.
        const QImage& chinese = labels[std::make_pair(position, std::string("zh"))];
        const QImage& english = labels[std::make_pair(position, std::string("en"))];
        EXPECT_NE(chinese, english) << "texts of both languages: " << position;
    }
}

} // namespace
} // namespace tressel::test
