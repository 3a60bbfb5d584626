// Adding a material or a sticker as a slice: the kind of slice, its length on the frame grid
// and its item fitted to the canvas.
#include <gtest/gtest.h>

#include "model_support.h"
#include "support/fake_dorv_host.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_svg_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

// Each test makes a resource with a static helper, passes it to addSliceToTrack and checks the
// slice in the returned record. That call leaves the track itself unchanged, so one test can build
// many slices against the same empty track.
class AddSlice : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        RenderManager::instance().isUiThread = true;
        // Handle 0 means the host gave no decoder: a .json sticker still becomes a slice, only
        // without frames.
        ON_CALL(*fake, createLottieDecoder(::testing::_)).WillByDefault([](const QString&) {
            return ready<std::int64_t>(0);
        });
    }
    void TearDown() override {
        // The flag lives in a singleton and outlasts the fixture, so it would stay set for later
        // tests in this process.
        RenderManager::instance().isUiThread = false;
        ModelTest::TearDown();
    }

    // The length is in microseconds, while slices count in milliseconds. Width and height are the
    // stored ones, before rotate is applied.
    static std::shared_ptr<EditMediaData> media(EditMaterialType type, std::int64_t durationUs, int width = 1920,
                                                int height = 1080, int rotate = 0) {
        return std::make_shared<EditMediaData>(type, QStringLiteral("/media/clip.mp4"),
                                               MediaInfo(0, durationUs, width, height, 2, rotate));
    }
    // A QImage made from a size alone has undefined pixels, hence the fill.
    static std::shared_ptr<EditImageData> picture(int width, int height) {
        auto image = std::make_shared<QImage>(width, height, QImage::Format_RGBA8888);
        image->fill(Qt::green);
        return std::make_shared<EditImageData>(QStringLiteral("/media/still.png"), image);
    }
    // The path's extension decides the kind of slice; duration is in milliseconds, unlike in
    // media().
    static std::shared_ptr<StickerData> sticker(QString path, std::int64_t duration, int width, int height) {
        return std::make_shared<StickerData>(QStringLiteral("spark"), std::move(path), QStringLiteral("/s/spark_cache.png"),
                                             duration, width, height);
    }
    // Null stands both for no record and for a record without a slice; tests that must know which
    // call addSliceToTrack themselves.
    EditSlicePtr added(const std::shared_ptr<DraggableEditResource>& resource, EditTrackType type) {
        auto record = project->addSliceToTrack(track(type), resource);
        return record ? record->slice() : nullptr;
    }

    ScopedFakeHost fake; // Lottie stickers find a host that gives no decoder
};

TEST_F(AddSlice, VideoAndMusicLengthsAreTheMediaLengthOnTheFrameGrid) {
    // The expected lengths fit a grid of 30 frames a second, rounded down: 1'234'567 us holds 37
    // whole frames, and 37 * 1000 / 30 gives 1233 ms. 33'000 us falls just short of one frame of
    // 33.3 ms, so its length is 0.
    struct Case {
        std::int64_t durationUs, length;
    } cases[] = {{10'000'000, 10'000}, {1'234'567, 1'233}, {100'000, 100}, {33'000, 0}};
    for (const auto& c : cases) {
        for (auto type : {EditMaterialType::video, EditMaterialType::music}) {
            auto slice = added(media(type, c.durationUs), type == EditMaterialType::video ? EditTrackType::video
                                                                                           : EditTrackType::music);
            if (c.length == 0) {
                EXPECT_FALSE(slice) << "a medium shorter than one frame gives no slice";
                continue;
            }
            ASSERT_TRUE(slice) << c.durationUs;
            EXPECT_EQ(slice->duration(), c.length) << c.durationUs;
            EXPECT_EQ(slice->start(), 0);
            EXPECT_EQ(slice->type(), type == EditMaterialType::video ? EditSliceType::video : EditSliceType::music);
        }
    }
    // Type and path are still good; only the media information is gone, and with it the source of
    // the length.
    auto noInfo = media(EditMaterialType::video, 1'000'000);
    noInfo->mediaInfo.reset();
    EXPECT_FALSE(project->addSliceToTrack(track(EditTrackType::video), noInfo));
}

// The expected sizes fit a 1280x720 canvas. A larger video or picture shrinks in proportion, so
// 2560x720 is halved to 1280x360, and 1080x1920 turned by 90 counts as 1920x1080. A small picture
// grows to fit a quarter of each side: 200x100 is scaled by 1.6, the lesser of 320/200 and
// 180/100, while 400x100 is already wider than 320 and stays.
TEST_F(AddSlice, ItemsAreFittedToTheCanvas) {
    struct Case {
        std::shared_ptr<DraggableEditResource> resource;
        EditTrackType type;
        // Stickers have a bound at either end, 80x45 and 320x180: 300x300 is scaled by 180/300,
        // 50x20 by 80/50, and 100x60 lies between and stays.
        QSizeF size;
    } cases[] = {
        {media(EditMaterialType::video, 1'000'000, 1920, 1080), EditTrackType::video, {1280, 720}},
        {media(EditMaterialType::video, 1'000'000, 1080, 1920, 90), EditTrackType::video, {1280, 720}},
        {media(EditMaterialType::video, 1'000'000, 640, 480), EditTrackType::video, {640, 480}},
        {picture(200, 100), EditTrackType::image, {320, 160}},
        {picture(400, 100), EditTrackType::image, {400, 100}},
        {picture(2560, 720), EditTrackType::image, {1280, 360}},
        {sticker("/s/spark.gif", 1000, 300, 300), EditTrackType::image, {180, 180}},
        {sticker("/s/spark.json", 1000, 50, 20), EditTrackType::image, {80, 32}},
        {sticker("/s/spark.gif", 1000, 100, 60), EditTrackType::image, {100, 60}},
    };
    for (const auto& c : cases) {
        auto slice = added(c.resource, c.type);
        ASSERT_TRUE(slice && slice->gsItem());
        EXPECT_EQ(slice->gsItem()->size(), c.size) << c.size.width() << "x" << c.size.height();
    }
}

TEST_F(AddSlice, StickersBecomeGifOrLottieSlicesByTheirExactExtension) {
    // 2050 ms is 61.5 frames, so the slice is cut to 61 whole ones, while the animation's loop
    // keeps the full 2050 ms.
    auto gif = std::dynamic_pointer_cast<EditGifSlice>(added(sticker("/s/star.gif", 2050, 64, 64), EditTrackType::image));
    ASSERT_TRUE(gif);
    EXPECT_FALSE(std::dynamic_pointer_cast<EditSvgSlice>(gif));
    EXPECT_EQ(gif->duration(), 2033) << "61 frames";
    EXPECT_EQ(gif->animationDuration(), 2050);
    EXPECT_EQ(gif->offset(), 0);
    EXPECT_EQ(gif->name(), QStringLiteral("spark"));

    EXPECT_TRUE(std::dynamic_pointer_cast<EditSvgSlice>(added(sticker("/s/a.json", 1000, 64, 64), EditTrackType::image)));
    // Only what the project reader takes back as a sticker becomes one.
    EXPECT_FALSE(added(sticker("/s/X.JSON", 1000, 64, 64), EditTrackType::image));
    EXPECT_FALSE(added(sticker("/s/X.GIF", 1000, 64, 64), EditTrackType::image));
    EXPECT_FALSE(added(sticker("/s/x.png", 1000, 64, 64), EditTrackType::image));

    EXPECT_FALSE(added(sticker("/s/still.gif", 0, 64, 64), EditTrackType::image));
    EXPECT_FALSE(added(sticker("/s/blink.gif", 20, 64, 64), EditTrackType::image)) << "shorter than one frame";
}

TEST_F(AddSlice, SubtitleTemplatesBecomeStyledTextSlices) {
    // Two of the four style flags are set and two left alone, so a flag copied to the wrong field
    // shows up below.
    auto subtitle = std::make_shared<SubtitleData>(QStringLiteral("Subtitle-3"));
    subtitle->fontFamily = QStringLiteral("DejaVu Sans");
    subtitle->fontSize = 30;
    subtitle->color = QColor(10, 200, 30);
    subtitle->bold = true;
    subtitle->strikeOut = true;
    auto text = std::dynamic_pointer_cast<EditTextSlice>(added(subtitle, EditTrackType::text));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->duration(), 5000);
    EXPECT_EQ(text->name(), QStringLiteral("Subtitle-3"));
    EXPECT_EQ(text->fontFamily, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(text->fontSize, 30);
    EXPECT_EQ(text->color, QColor(10, 200, 30));
    EXPECT_TRUE(text->bold);
    EXPECT_TRUE(text->strikeout);
    EXPECT_FALSE(text->italic);
    EXPECT_FALSE(text->underline);
    // The template's name goes to the slice's name only; the text starts as the default content.
    EXPECT_EQ(text->contextText, LanguageProvider::getDefaultContent());
}

TEST_F(AddSlice, ResourcesWithoutWhatTheirSliceNeedsGiveNothing) {
    auto broken = std::make_shared<EditImageData>(QStringLiteral("/media/broken.png"), nullptr);
    EXPECT_FALSE(project->addSliceToTrack(track(EditTrackType::image), broken));
    auto none = std::make_shared<EditMaterialData>(EditMaterialType::none, QStringLiteral("/media/notes.txt"));
    EXPECT_FALSE(project->addSliceToTrack(track(EditTrackType::image), none));
    // The media information is complete and the track matches, so the type alone is refused: audio
    // gives no slice where music does.
    auto audio = media(EditMaterialType::audio, 1'000'000);
    EXPECT_FALSE(project->addSliceToTrack(track(EditTrackType::audio), audio));
    auto transition = std::make_shared<TransitionData>(QStringLiteral("Box"), QStringLiteral("clip_box"),
                                                       QStringLiteral("assets/images/transition/clip_box.png"));
    EXPECT_FALSE(project->addSliceToTrack(track(EditTrackType::video), transition));
}

TEST_F(AddSlice, AddingIsOneUndoableStep) {
    auto record = project->addSliceToTrack(track(EditTrackType::image), picture(200, 100));
    ASSERT_TRUE(record);
    EXPECT_TRUE(track(EditTrackType::image)->slices.empty()) << "only records are built";
    // The length and scene checks that follow rely on the record being applied when this call
    // returns; until then the track was empty.
    checkGroup({record});
    EXPECT_EQ(project->duration(), 5000);
    EXPECT_TRUE(inScene(*project, *record->slice()));
}

} // namespace
} // namespace tressel::test
