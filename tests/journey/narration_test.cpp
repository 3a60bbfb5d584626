// Narration: three seconds recorded from the sound server's monitor onto a new audio track with
// the toolbar's dub button, played back, and the recording undone.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/sound_server.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/widget/toolbar/toolbar_widget.h"
#include "tressel/ui/widget/track/timeline_widget.h"

namespace tressel::test {
namespace {

// The first start leaves a clip, a picture and music on the timeline. The recording is made,
// played and undone on top of that, and the timeline must end as it was before the dub button was
// pressed.
TEST(Journey, ANarrationIsRecordedPlayedAndUndone) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    auto* e = &editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();
    ASSERT_TRUE(runJourney("first start", firstStartSteps(editor, *media)));

    // Taken after the first start and before the recording: this is the text that the undo has to
    // bring back.
    const QString before = timelineText(editor);
    const std::size_t audioTracks = e->models().project->audioTracks.size();
    // Looks for the slice anew at each call and returns null while there is none. The return type
    // is written out because the two returns differ in type.
    auto recording = [e]() -> std::shared_ptr<EditRecordSlice> {
        for (const auto& track : e->models().project->audioTracks)
            for (const auto& slice : track->slices)
                if (auto record = std::dynamic_pointer_cast<EditRecordSlice>(slice)) return record;
        return nullptr;
    };
    // Filled in by the first step's check and read by the playback step, so the lambdas share it
    // instead of each having a copy.
    auto recordingStart = std::make_shared<std::int64_t>(0);
    const std::vector<Step> steps = {
        {"press the dub button", [=] { click(e->toolbar()->dubButton()); }, "a recording growing past three seconds",
         [=] {
             const auto record = recording();
             if (!record) return QStringLiteral("no recording on an audio track");
             // A recording that ended early fails here, even if the play position has gone far
             // enough.
             if (!record->isRecording()) return QStringLiteral("the recording is not running");
             *recordingStart = record->start();
             // The length is measured by the play position: a start at 7000 and a position of
             // 10000 make 3000 ms.
             return e->models().project->previewPts() - record->start() >= 3000
                        ? QString()
                        : QStringLiteral("recorded for %1 ms").arg(e->models().project->previewPts() - record->start());
         }},
        {"press the dub button again", [=] { click(e->toolbar()->dubButton()); },
         "the recording stopped: a slice of three seconds or more, its sound file readable",
         [=] {
             const auto record = recording();
             if (!record || record->isRecording()) return QStringLiteral("still recording");
             if (!record->isExists()) return QStringLiteral("the recording's file is missing");
             // The button was pressed after 3000 ms had been seen, so the finished slice may not
             // be shorter.
             return record->duration() >= 3000 ? QString() : QStringLiteral("%1 ms").arg(record->duration());
         }},
        {"click the timeline at the recording's start and press Space",
         [=] {
             click(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::text), *recordingStart));
             // keyTarget is asked after the click, which may have moved the focus.
             key(keyTarget(*e), Qt::Key_Space);
         },
         "playback running through the recording",
         [=] {
             if (!showsPlaying(*e)) return QStringLiteral("not playing");
             const std::int64_t pts = e->models().project->previewPts();
             return pts > *recordingStart + 1000 ? QString() : QStringLiteral("at %1 ms").arg(pts);
         }},
        {"press Space", [=] { key(keyTarget(*e), Qt::Key_Space); }, "playback stopped",
         [=] { return showsPlaying(*e) ? QStringLiteral("still playing") : QString(); }},
        {"press undo", [=] { click(e->toolbar()->undoButton()); }, "the recording and its track gone",
         [=] {
             // One undo has to take back both the slice and the track made for it. The count is
             // compared first, as it gives the shorter report.
             if (e->models().project->audioTracks.size() != audioTracks)
                 return QStringLiteral("%1 audio tracks").arg(e->models().project->audioTracks.size());
             const QString shown = timelineText(*e);
             return shown == before ? QString() : shown;
         }},
    };
    // EXPECT and not ASSERT, so that the editor is still closed after a failed step.
    EXPECT_TRUE(runJourney("narration", steps));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
