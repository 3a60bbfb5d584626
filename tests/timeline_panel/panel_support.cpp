/*
 * Builds the project that the panel tests draw and click on. Slice builders construct a slice with
 * fixed sample values and hand it to `put`, which adds it to a track and updates the project's
 * duration. Transitions go to the project's own list instead, so their neighbours must be built
 * first. SetUp must have run before any builder.
 */
#include "panel_support.h"

#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/widget/track/video_thumbnail_reader.h"

#include <QTest>

namespace tressel::test {

void PanelTest::SetUp() {
    ModelTest::SetUp();
    RenderManager::instance().isUiThread = true;
    // A failed install is fatal here: GoogleTest then skips the test body but still runs TearDown.
    ASSERT_TRUE(LocalizationScope::install(AppLocale(QStringLiteral("en"))));
}

void PanelTest::TearDown() {
    // Slice views of videos queue thumbnail reads; they are answered before the next test.
    EXPECT_TRUE(QTest::qWaitFor([] { return _VideoThumbnailReaderSingleton::instance().pendingCount() == 0; }, 10000));
    // Still reached when the wait times out, because EXPECT_TRUE records the failure and goes on.
    RenderManager::instance().isUiThread = false;
    ModelTest::TearDown();
}

std::shared_ptr<EditVideoSlice> PanelTest::video(std::int64_t start, std::int64_t duration, bool exists,
                                                 EditTrackPtr track, int width, int height) {
    // Left empty for a missing video; `width` and `height` then have no effect.
    std::optional<MediaInfo> info;
    if (exists) info = MediaInfo(0, 60'000'000, width, height, 0, 0);
    auto slice = std::make_shared<EditVideoSlice>(duration, info, QStringLiteral("/media/clip.mp4"), start);
    return put(track ? track : project->videoTracks.front(), slice);
}

std::shared_ptr<EditImageSlice> PanelTest::image(std::int64_t start, std::int64_t duration, EditTrackPtr track) {
    return put(track ? track : project->imageTracks.front(), imageSlice(start, duration));
}

std::shared_ptr<EditMusicSlice> PanelTest::music(std::int64_t start, std::int64_t duration, bool exists) {
    auto slice = std::make_shared<EditMusicSlice>(duration, QStringLiteral("/media/song.mp3"), start);
    if (exists) slice->setMediaInfo(MediaInfo(0, 60'000'000, 0, 0, 0, 0));
    return put(project->musicTracks.front(), slice);
}

// No media info is set here; a test that needs it sets it on the returned slice.
std::shared_ptr<EditRecordSlice> PanelTest::recording(std::int64_t start, std::int64_t duration, bool recording) {
    auto slice = std::make_shared<EditRecordSlice>(duration, QStringLiteral("/home/voice.wav"), start);
    slice->setRecording(recording);
    return put(project->audioTracks.front(), slice);
}

std::shared_ptr<EditTextSlice> PanelTest::text(std::int64_t start, std::int64_t duration, const QString& content) {
    EditTextSliceOptions options;
    options.contextText = content;
    auto slice = EditTextSlice::create(duration, Qt::white, QStringLiteral("DejaVu Sans"), QStringLiteral("Subtitle-1"),
                                       start, 20, false, false, false, false, options);
    return put(project->textTracks.front(), slice);
}

std::shared_ptr<EditGifSlice> PanelTest::sticker(std::int64_t start, std::int64_t duration, const QString& name) {
    auto slice = EditGifSlice::create(duration, 64, 64, name, QStringLiteral("/stickers/") + name + ".gif", start, 0);
    return put(project->imageTracks.front(), slice);
}

// `start` is the transition's own left edge, not the cut: for a cut at 3000 and a duration of
// 2000, pass 2000 to cover 2000 to 4000. Either side may be null for a transition at a single end.
EditTransitionSlicePtr PanelTest::transition(std::int64_t start, std::int64_t duration, const EditSlicePtr& left,
                                             const EditSlicePtr& right) {
    auto t = EditTransitionSlice::create(duration, start, QStringLiteral("clip_banding"), QSizeF(1280, 720), left, right);
    project->addTransitionItem(t);
    return t;
}

EditTrackPtr PanelTest::addTrack(EditTrackType type) {
    stack.add(project->addTrack(type));
    // Drops earlier steps too, so a test's undo counts start from zero.
    stack.clearHistory();
    return project->getTypeTracks(type).back();
}

} // namespace tressel::test
