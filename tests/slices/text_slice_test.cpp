// Text slices: their draw size, image and texture on the user-interface thread and in a
// worker, copies, and the text records.
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "model_support.h"
#include "quelm/media_core.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/worker_thread.h"
#include "tressel/drawable/text_block_layout.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/undo/text_changes.h"

namespace tressel::test {
namespace {

// Builds text slices with the RenderManager flag for the user-interface thread set, so a slice has
// its size and picture as soon as create() returns. The tests then change fields, resize the item
// or push undo records, and compare the slice's draw size, item size and image with what they
// expect. After direct changes they wait for updateImage() before looking at the picture. The flag
// has its own value in a worker: the worker test finds it false while this thread has it true.
// EditTextSlice::maxWidth is shared by all slices and follows the project canvas, so the last test
// puts it back.
class TextSliceTest : public ModelTest {
protected:
    void SetUp() override {
        // The base fixture is set up before the flag is raised and torn down after it is lowered,
        // so the flag covers just the test body.
        ModelTest::SetUp();
        RenderManager::instance().isUiThread = true;
    }
    void TearDown() override {
        RenderManager::instance().isUiThread = false;
        ModelTest::TearDown();
    }

    // The options are taken by value because the content is written into them; a contextText
    // already set in the argument is replaced.
    static EditTextSlicePtr text(QString content, double fontSize = 20, EditTextSliceOptions options = {}) {
        options.contextText = std::move(content);
        return EditTextSlice::create(3000, Qt::white, QStringLiteral("DejaVu Sans"), QStringLiteral("Subtitle-1"), 0,
                                     fontSize, false, false, false, false, std::move(options));
    }
};

TEST_F(TextSliceTest, DrawSizeIsTheMeasuredSizeButAtLeast500By100) {
    // A slice multiplies its font size by density before measuring, so the direct measurement has
    // to use the scaled size to be comparable.
    const double px = 20 * EditTextSlice::density;
    const QSizeF small = EditTextSlice::measureSize(QStringLiteral("short"), QStringLiteral("DejaVu Sans"), false, px);
    // Guards the case: a text wider than 500 would never reach the minimum width that the next
    // lines check.
    ASSERT_LT(small.width(), 500);
    auto slice = text(QStringLiteral("short"));
    EXPECT_EQ(slice->drawSize(), QSizeF(500, 100));
    EXPECT_EQ(slice->gsItem()->size(), QSizeF(500, 100));

    // Long enough in the first line to pass 500 and, with its four lines, high enough to pass 100,
    // so neither side is raised to the minimum and the measured size must come back unchanged.
    const QString longText = QStringLiteral("a subtitle long enough to pass five hundred pixels\nand two lines\nand three\nand four");
    const QSizeF big = EditTextSlice::measureSize(longText, QStringLiteral("DejaVu Sans"), false, px);
    ASSERT_GT(big.width(), 500);
    ASSERT_GT(big.height(), 100);
    auto large = text(longText);
    EXPECT_EQ(large->drawSize(), big);
}

TEST_F(TextSliceTest, MeasureAlwaysUsesTheWidestStyleAndAddsRoomForItalics) {
    const QString family = QStringLiteral("DejaVu Sans");
    const QSizeF upright = EditTextSlice::measureSize(QStringLiteral("Wide text"), family, false, 30);
    const QSizeF italic = EditTextSlice::measureSize(QStringLiteral("Wide text"), family, true, 30);
    // The room for italics is 0.8 of the font size, added to the width alone: 30 * 0.8 = 24 pixels
    // here.
    EXPECT_DOUBLE_EQ(italic.width(), upright.width() + 30 * 0.8);
    EXPECT_DOUBLE_EQ(italic.height(), upright.height());
    // The measuring style is bold: wider than the regular weight's layout.
    const TextBlockLayout regular(QStringLiteral("Wide text"), TextBlockLayout::font(family, 30, false, false, false, false),
                                  EditTextSlice::maxWidth);
    EXPECT_GT(upright.width(), regular.width());
}

TEST_F(TextSliceTest, DrawsItsImageAtTheItemSizeAndTakesTheDefaultText) {
    // No options are passed, so the slice has no text of its own and falls back to the language's
    // default content.
    auto slice = EditTextSlice::create(3000, Qt::yellow, QStringLiteral("DejaVu Sans"), QStringLiteral("Subtitle-1"), 0,
                                       20, true, false, false, false);
    EXPECT_EQ(slice->contextText, LanguageProvider::getDefaultContent());
    // Nothing is awaited before this: on the user-interface thread the first drawing is finished
    // inside create().
    ASSERT_TRUE(slice->image());
    EXPECT_FALSE(slice->isDrawing());
    EXPECT_EQ(slice->image()->size(), QSize(500, 100));
    EXPECT_EQ(slice->originSize(), QSizeF(500, 100));

    // A resized item is drawn at its new size; the item keeps its size and the picture follows.
    slice->gsItem()->setSize(QSizeF(640, 160));
    // Waits for the redraw; the image read below is the one drawn at 640 by 160.
    QCoro::waitFor(slice->updateImage());
    EXPECT_EQ(slice->image()->size(), QSize(640, 160));
    EXPECT_EQ(slice->originSize(), QSizeF(640, 160));
    EXPECT_EQ(slice->gsItem()->size(), QSizeF(640, 160));
}

TEST_F(TextSliceTest, CopyCarriesTextStyleGeometryAndLayer) {
    auto slice = text(QStringLiteral("copied text"));
    slice->enableBorder = true;
    slice->borderWidth = 5;
    slice->borderColor = Qt::green;
    slice->enableOutline = true;
    slice->outlineWidth = 3;
    slice->outlineAlpha = 90;
    slice->outlineColor = Qt::blue;
    slice->textAlpha = 200;
    slice->defaultBackgroundAlpha = 40;
    slice->defaultBackgroundColor = Qt::gray;
    slice->setTranslucent(100);
    slice->setContrast(30); // not copied
    slice->gsItem()->setPos(QPointF(12, -7));
    slice->gsItem()->setSize(QSizeF(520, 130));
    // Drawn after the last change, so the source's picture holds every style set above and can be
    // compared with the copy's.
    QCoro::waitFor(slice->updateImage());

    auto copy = std::dynamic_pointer_cast<EditTextSlice>(slice->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->contextText, QStringLiteral("copied text"));
    EXPECT_EQ(copy->z(), slice->z());
    EXPECT_EQ(copy->gsItem()->pos(), QPointF(12, -7));
    EXPECT_EQ(copy->gsItem()->size(), QSizeF(520, 130));
    EXPECT_EQ(copy->translucent(), 100);
    // The source has 30, yet the copy reports 0.
    EXPECT_EQ(copy->contrast(), 0);
    EXPECT_EQ(copy->uuid(), QString());
    // Checks the source too, since copying must leave its values as they were.
    for (auto* s : {slice.get(), copy.get()}) {
        EXPECT_EQ(s->borderWidth, 5);
        EXPECT_EQ(s->outlineAlpha, 90);
    }
    // Its own drawing, with the real text, is what it shows.
    ASSERT_TRUE(copy->image());
    // Compares pixels. The contrasts differ (30 and 0) while the images are equal, so contrast is
    // no part of the drawn picture.
    EXPECT_EQ(*copy->image(), *slice->image());
}

TEST_F(TextSliceTest, TextRecordsRedrawOnlyWhenTheirPartIsShown) {
    auto slice = text(QStringLiteral("records"));
    // A QImage shares its data until written, so this value keeps the old pixels when the slice
    // gets a new picture.
    const QImage first = *slice->image();

    // Adding a record to the stack also applies it; the colour is already red on the next line.
    stack.add(std::make_shared<BorderColorChange>(slice, QColor(Qt::black), QColor(Qt::red)));
    EXPECT_EQ(slice->borderColor, QColor(Qt::red));
    EXPECT_EQ(*slice->image(), first) << "a hidden border's colour must not redraw";

    stack.add(std::make_shared<EnableBorderChange>(slice, false, true));
    EXPECT_NE(*slice->image(), first);
    const QImage bordered = *slice->image();
    // Takes back just the border switch. The colour stays red, but with the border hidden the
    // picture equals the first one again.
    stack.undo();
    EXPECT_EQ(*slice->image(), first);
    stack.redo();
    EXPECT_EQ(*slice->image(), bordered);

    stack.add(std::make_shared<TextContentChange>(slice, QStringLiteral("records"), QStringLiteral("changed")));
    EXPECT_EQ(slice->contextText, QStringLiteral("changed"));
    stack.undo();
    EXPECT_EQ(slice->contextText, QStringLiteral("records"));
    EXPECT_EQ(*slice->image(), bordered);
}

TEST_F(TextSliceTest, StyleRecordWritesOnlyThePropertiesItHolds) {
    auto slice = text(QStringLiteral("style"));
    // Set directly, so that the record has something to change (bold) and something to leave alone
    // (italic, which neither value holds).
    slice->bold = true;
    slice->italic = true;
    TextStyleValue before;
    before.fontWeight = 700;
    TextStyleValue heavy;
    heavy.fontWeight = 800; // not the bold weight
    stack.add(std::make_shared<TextStyleChange>(slice, before, heavy));
    EXPECT_FALSE(slice->bold);
    EXPECT_TRUE(slice->italic);
    EXPECT_EQ(slice->fontFamily, QStringLiteral("DejaVu Sans"));

    // The decoration is a set of bits that is matched as a whole, not bit by bit: underline
    // together with overline turns on neither flag.
    struct Case {
        int lines;
        bool underline, strikeout;
    } cases[] = {
        {int(TextDecorationLine::underline) | int(TextDecorationLine::lineThrough), true, true},
        {int(TextDecorationLine::underline), true, false},
        {int(TextDecorationLine::lineThrough), false, true},
        {int(TextDecorationLine::underline) | int(TextDecorationLine::overline), false, false},
        {0, false, false},
    };
    // One slice serves all cases, so each write must also clear what the last one left: the first
    // case sets both flags and the second has to reset strikeout.
    for (const auto& c : cases) {
        TextStyleValue style;
        style.decoration = c.lines;
        value_detail::writeTextStyle(*slice, style);
        EXPECT_EQ(slice->underline, c.underline) << c.lines;
        EXPECT_EQ(slice->strikeout, c.strikeout) << c.lines;
    }
}

TEST_F(TextSliceTest, WorkerSliceWithoutPortKeepsItsDefaultSizeAndNoTexture) {
    RenderManager::instance().isUiThread = true;
    // Starts as true, so a worker that stops before its last lines fails the test instead of
    // passing by default.
    bool drawn = true;
    QSizeF size;
    QSizeF itemSize;
    WorkerThread worker("text", [&] {
        quelm::MediaCore::ensureInitialized(MODEL_ENGINE, MODEL_PLUGIN);
        ASSERT_FALSE(RenderManager::instance().isUiThread);
        // The last option is the port, null here: with no way to ask for a drawing, updateImage()
        // ends without an image, and the long text does not enlarge the default size.
        auto slice = EditTextSlice::create(3000, Qt::white, QStringLiteral("DejaVu Sans"), QStringLiteral("s"), 0, 90,
                                           false, false, false, false,
                                           {QStringLiteral("a text far too long for five hundred pixels at this size"),
                                            std::nullopt, std::nullopt, nullptr});
        QCoro::waitFor(slice->updateImage());
        drawn = slice->image().has_value();
        size = slice->drawSize();
        itemSize = slice->gsItem()->size();
    });
    // The worker writes to these locals by reference, so they may be read only after the join.
    worker.join();
    EXPECT_FALSE(worker.error());
    EXPECT_FALSE(drawn);
    EXPECT_EQ(size, QSizeF(500, 100));
    EXPECT_EQ(itemSize, QSizeF(500, 100));
}

TEST_F(TextSliceTest, ProjectCanvasSetsTheWidthLimit) {
    project->resetScene(64, 48);
    // The limit is the canvas width but at least 1280: a width of 64 gives 1280, and 1920 gives
    // 1920.
    EXPECT_EQ(EditTextSlice::maxWidth, 1280);
    project->resetScene(1920, 1080);
    EXPECT_EQ(EditTextSlice::maxWidth, 1920);
    // Brings the shared limit back to 1280 for the tests that run after this one.
    project->resetScene(1280, 720);
}

} // namespace
} // namespace tressel::test
