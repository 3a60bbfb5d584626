// Pictures of the panels, grabbed offscreen with the preview render thread drawing: the crop
// page over a testsrc2 frame with its red rectangle and handles, and both pages of the video
// panel in Chinese and in English. Pixel probes check what must be where. With
// TRESSEL_TEST_SHOTS set to a folder, the grabs are saved there to be looked at.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "panel_support.h"
#include "platform/quelm_plugin/quelm_plugin.h"
#include "support/temp_home.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/edit/crop_gesture.h"
#include "tressel/ui/widget/edit/media_crop_widget.h"
#include "tressel/ui/widget/edit/media_edit_widget.h"
#include "tressel/ui/widget/edit/media_pages_widget.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/undo/value_changes.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// Compares channel by channel, limits included: with 40, a pixel of (215, 40, 40) still passes for
// pure red and (214, 0, 0) does not.
bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Looks at every second pixel both ways and keeps the top four bits of each channel, so slight
// noise is not counted as new colours: 0x12 and 0x1F both become 0x10. The mask drops alpha too.
int coloursIn(const QImage& image, QRect area) {
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) colours.insert(image.pixel(x, y) & 0xF0F0F0);
    return int(colours.size());
}

int pixelsNear(const QImage& image, QRect area, QColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += near(image.pixelColor(x, y), colour, 60);
    // Counts every pixel of the area with a tolerance of 60, wide enough to take in part of the
    // softened edges of letters.
    return count;
}

void keep(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("TRESSEL_TEST_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name));
}

bool finished(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    // Task and flag are parameters, not captures: parameters live in the coroutine's frame, while
    // the lambda itself is gone after this statement. The flag is shared so that a task ending
    // after the timeout still has somewhere to write.
    [](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    }(std::move(task), done);
    return waitUntil([&] { return *done; });
}

// Keeps a cropped clip as the edited slice and the preview render thread running for each test.
// The render manager and the installed language are shared by the whole program, so the teardown
// has to put both back.
class PanelShotTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Must come before any useLanguage call, which writes the language code through QSettings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.file(QStringLiteral("config")));
        clip = std::dynamic_pointer_cast<EditGraphicsSlice>(
            addMaterialSlice(readMaterial(panelFiles().video), project->videoTracks.front()));
        ASSERT_TRUE(clip);
        // Smaller than the 1920x1080 source, so drawing the cropped part and drawing the whole
        // frame give different pictures.
        clip->setCropRect({480, 270, 1440, 810});
        viewport.setEditingSlice(clip);
        RenderManager& manager = RenderManager::instance();
        manager.previewOptions.enginePath = MODEL_ENGINE;
        ASSERT_TRUE(finished(manager.startPreview()));
    }
    void TearDown() override {
        // The panel goes first, so no crop page is left when the preview stops.
        window.reset();
        RenderManager& manager = RenderManager::instance();
        // An EXPECT, so that the options and the language are still put back when stopping fails.
        EXPECT_TRUE(finished(manager.stopPreview()));
        manager.previewOptions = {};
        // The suite setup installs the Chinese texts only once per program, so English left here
        // would reach the suites that run later.
        useLanguage("zh");
        PanelTest::TearDown();
    }

    void useLanguage(const QString& code) {
        // The language is set in two places: the provider reads the saved code, and the scope
        // installs the texts. Both have to agree before a panel is built.
        QSettings().setValue(LanguageProvider::settingsKey(), code);
        language.loadLocale();
        ASSERT_TRUE(LocalizationScope::install(AppLocale(code)));
    }

    template <typename W>
    W* show(W* panel, QSize size) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return panel;
    }

    // Waits until the crop page's texture shows the source, and grabs the window.
    QImage grabCrop(MediaCropWidget* crop) {
        EXPECT_TRUE(crop->textureId());
        // A page without a texture is reported by the check above; the fallback avoids reading an
        // empty optional.
        const std::int64_t id = crop->textureId().value_or(0);
        EXPECT_TRUE(waitUntil([&] {
            // Asks for a new drawing on each look. A blank frame has one colour, so more than 50
            // coarse colours mean that the picture has arrived.
            RenderManager::instance().notifyRealTimePreview();
            const QImage frame = quelm_plugin::latestFrame(id);
            return !frame.isNull() && coloursIn(frame, frame.rect()) > 50;
        })) << "the render thread draws the crop view";
        // The frame has reached the plugin but perhaps not the widget; the wait lets the window
        // paint it before the grab.
        QTest::qWait(50);
        return window->grab().toImage();
    }

    // The crop rectangle's corners and edge middles in the window's pixels.
    std::vector<QPoint> handlePoints(MediaCropWidget* crop) {
        QWidget* box = crop->pictureBox();
        // Uses the page's own function to turn the crop from source pixels into box coordinates.
        // Adding the box's place in the window makes the points fit a grab of the window, however
        // deep the page is nested.
        const QRectF r = _calcCropPaintRect(box->size(), clip->originSize(), clip->cropRect());
        const QPoint origin = box->mapTo(window.get(), QPoint(0, 0));
        const QPointF c = r.center();
        std::vector<QPoint> points;
        for (QPointF p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), QPointF(r.left(), c.y()),
                          QPointF(c.x(), r.top()), QPointF(r.right(), c.y()), QPointF(c.x(), r.bottom())}) {
            points.push_back(origin + p.toPoint());
        }
        return points;
    }

    TempHome home;
    LanguageProvider language;
    std::shared_ptr<EditGraphicsSlice> clip;
    std::unique_ptr<QWidget> window;
};

TEST_F(PanelShotTest, TheCropPageShowsTheFrameWithTheRedRectangleAndItsHandles) {
    auto* crop = show(new MediaCropWidget(project, viewport), {548, 252});
    const QImage shot = grabCrop(crop);
    keep(shot, "crop_page.png");

    for (QPoint p : handlePoints(crop)) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_TRUE(near(shot.pixelColor(p), Qt::red)) << "a handle";
        // An 8 x 8 square centred on the point reaches about 4 pixels each way, so an offset of 3
        // is still inside, while a smaller handle would miss it.
        EXPECT_TRUE(near(shot.pixelColor(p + QPoint(3, 3)), Qt::red)) << "8 x 8";
    }
    const QRect box(crop->pictureBox()->mapTo(window.get(), QPoint(0, 0)), crop->pictureBox()->size());
    // The whole source, not its cropped part: all six of testsrc2's bars across the box.
    const int row = box.top() + box.height() * 3 / 4;
    for (QColor bar : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::yellow), QColor(Qt::blue), QColor(Qt::magenta),
                       QColor(Qt::cyan)}) {
        bool seen = false;
        // Searches the row for the bar instead of probing a fixed x, so the test does not depend
        // on where the scaling puts each bar. The tolerance allows for colours shifted by the
        // video encoding.
        for (int x = box.left() + 4; x < box.right() - 4 && !seen; ++x) seen = near(shot.pixelColor(x, row), bar, 60);
        EXPECT_TRUE(seen) << bar.name().toStdString();
    }
    EXPECT_EQ(shot.pixelColor(box.topLeft() + QPoint(1, 1)), QColor(Qt::white)) << "the overlay's inset is the page's";
    // 0x33 is 51, so with the tolerance of 60 a pixel counts when each channel is at most 111; the
    // white page does not.
    EXPECT_GT(pixelsNear(shot, QRect(0, 0, 548, 30), QColor(0x33, 0x33, 0x33)), 50) << "the radio row's words";
    EXPECT_EQ(shot.pixelColor(2, 100), QColor(Qt::white)) << "the page is white beside the box";
}

TEST_F(PanelShotTest, BothPagesOfTheVideoPanelInBothLanguages) {
    for (const QString code : {"zh", "en"}) {
        SCOPED_TRACE(code.toStdString());
        // Set before the panel is built, and each language gets a new panel.
        useLanguage(code);
        auto* panel = show(new VideoEditWidget(project, viewport), {600, 440});
        const int tabWidth = code == "en" ? 104 : 96;
        ASSERT_EQ(panel->tab(0)->width(), tabWidth);
        const QString name = code == "en" ? "Name:" : "素材名称:";
        bool found = false;
        // Searches all descendants, so the label is found wherever the page nests it.
        for (QLabel* label : panel->findChildren<QLabel*>()) found = found || label->text() == name;
        EXPECT_TRUE(found) << "the name row's label";

        for (int page : {0, 1}) {
            SCOPED_TRACE(page);
            if (page == 1) QTest::mouseClick(panel->tab(1), Qt::LeftButton);
            // The crop page's picture comes from the render thread and has to be waited for; the
            // media page is plain widgets and can be grabbed at once.
            const QImage shot = page == 1 ? grabCrop(panel->cropPage()) : window->grab().toImage();
            keep(shot, QStringLiteral("video_panel_%1_%2.png").arg(code).arg(page));
            const QRect selected(panel->tab(page)->mapTo(window.get(), QPoint(0, 0)), panel->tab(page)->size());
            // 1 - page picks the tab not shown: tab 1 on page 0, tab 0 on page 1.
            const QRect other(panel->tab(1 - page)->mapTo(window.get(), QPoint(0, 0)), panel->tab(1 - page)->size());
            // QRect::bottom() is the last row inside the tab, which is where the underline has to
            // be.
            EXPECT_EQ(shot.pixelColor(selected.center().x(), selected.bottom()), kPanelAccent) << "underlined";
            EXPECT_NE(shot.pixelColor(other.center().x(), other.bottom()), kPanelAccent);
            EXPECT_GT(pixelsNear(shot, selected, kPanelAccent), 40) << "its words in the accent";
            EXPECT_GT(pixelsNear(shot, other, style::kDarkText), 20) << "the other's words dark";
            const QWidget* back = panel->backButton();
            // The middle of the button's top edge, in window coordinates.
            const QPoint backCorner = back->mapTo(window.get(), QPoint(back->width() / 2, 0));
            EXPECT_TRUE(near(shot.pixelColor(backCorner), style::kGrey, 30)) << "Back's grey border";
            if (page == 0) {
                const QWidget* fit = panel->mediaPage()->autoFitButton();
                const QRect face(fit->mapTo(window.get(), QPoint(0, 0)), fit->size());
                // Taking 2 pixels off each side keeps the button's border out of the count, so the
                // grey found comes from its words.
                EXPECT_GT(pixelsNear(shot, face.adjusted(2, 2, -2, -2), style::kGrey), 20) << "the button's words";
                EXPECT_EQ(shot.pixelColor(face.left() + 3, face.top() + 3), QColor(Qt::white));
            } else {
                for (QPoint p : handlePoints(panel->cropPage())) EXPECT_TRUE(near(shot.pixelColor(p), Qt::red));
            }
        }
        // Deletes this panel before the language changes and before the next panel is constructed.
        window.reset();
    }
}

} // namespace
