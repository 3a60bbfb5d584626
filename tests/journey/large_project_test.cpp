// A large project (1000 slices over 12 tracks, 100 transitions, 50 texts) opened from the menu
// bar, the timeline scrolled from end to end, three seconds played, and saved.
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "large_project.h"
#include "support/run_task.h"
#include "support/sound_server.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/menubar/menubar_widget.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_widget.h"

namespace tressel::test {
namespace {

// Presses the scroll bar's far (or near) end until it gets there; how many presses it took.
int pressToEnd(QScrollBar* bar, bool far) {
    int presses = 0;
    const QPoint at = far ? QPoint(bar->width() - 3, bar->height() / 2) : QPoint(2, bar->height() / 2);
    // Ends at once when the bar is already there. The limit of 2000 presses stops the loop for a
    // bar that does not move; the step's check then reports where it stands.
    while ((far ? bar->value() < bar->maximum() : bar->value() > bar->minimum()) && presses < 2000) {
        click(bar, at);
        ++presses;
    }
    return presses;
}

// The project file is generated in the test's home, then opened through the menu bar as a user
// would. The steps build on each other: scrolling and playing need the project that the first step
// opened, and the last step saves it to the same path.
TEST(Journey, ALargeProjectOpensScrollsPlaysAndSaves) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    auto* e = &editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();
    const QString project = home.file("home/large.orv2");
    const LargeProjectShape shape;
    // This comes after editor.start, as writeLargeProject needs the engine bound on this thread.
    runTask(writeLargeProject(project, shape, {media->clip, media->picture, media->music, media->wav}));

    // Shared, since each lambda copies what it captures: the action that writes the value and the
    // check that reads it must see the same one.
    auto playedFrom = std::make_shared<std::int64_t>(0);
    // Looked up anew at each use, so no step holds a pointer from before the project was opened.
    auto bar = [e] { return e->home()->findChild<TrackWidget*>()->horizontalBar(); };
    const std::vector<Step> steps = {
        {"press Open in the menu bar and pick large.orv2",
         [=] {
             e->dialogs->projectAnswers.push_back(project);
             click(e->home()->menubar()->openButton());
         },
         "the thousand slices and hundred transitions on the timeline",
         [=] {
             // The default shape divides evenly, 950 media slices over ten rows plus 50 texts, so
             // the count can be compared exactly.
             const auto& opened = *e->models().project;
             if (opened.allSlices().size() != std::size_t(shape.slices) ||
                 opened.transitions.size() != std::size_t(shape.transitions))
                 return QStringLiteral("%1 slices, %2 transitions").arg(opened.allSlices().size()).arg(opened.transitions.size());
             // Without a range to scroll, both scrolling steps would pass with nothing moved.
             if (bar()->maximum() <= 0) return QStringLiteral("nothing to scroll");
             return QString();
         },
         120000},
        {"press the timeline's scroll bar at its far end until the end shows", [=] { pressToEnd(bar(), true); },
         "the timeline's last seconds", [=] {
             // The bar and the view model's offset must both have reached the end; the offset may
             // fall short by up to 1 px.
             const double offset = e->models().viewport->offsetX();
             if (bar()->value() != bar()->maximum() || offset < bar()->maximum() - 1)
                 return QStringLiteral("scrolled to %1 of %2").arg(offset).arg(bar()->maximum());
             return QString();
         }},
        {"press it at its near end until the start shows", [=] { pressToEnd(bar(), false); }, "the start again",
         [=] {
             const double offset = e->models().viewport->offsetX();
             return offset == 0 ? QString() : QStringLiteral("scrolled to %1").arg(offset);
         }},
        // A press on an empty row leaves the play position where it is.
        {"click the timeline's empty text row at 10 s and press Space",
         [=] {
             // Texts on a row start 3800 ms apart and last 1000 ms: one ends at 8600 and the next
             // starts at 11400, so 10000 is free.
             click(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::text), 10000) + QPoint(0, 0));
             *playedFrom = e->models().project->previewPts();
             // The play position is read before this key, so playback cannot move the base that
             // the three seconds are measured from.
             key(keyTarget(*e), Qt::Key_Space);
         },
         "three seconds played from the play position", [=] {
             const std::int64_t pts = e->models().project->previewPts();
             if (!showsPlaying(*e)) return QStringLiteral("not playing, at %1 ms").arg(pts);
             return pts >= *playedFrom + 3000 ? QString() : QStringLiteral("at %1 ms from %2 ms").arg(pts).arg(*playedFrom);
         },
         60000},
        {"press Space", [=] { key(keyTarget(*e), Qt::Key_Space); }, "playback stopped",
         [=] { return showsPlaying(*e) ? QStringLiteral("still playing") : QString(); }},
        {"move the file away and press Ctrl+S",
         [=] {
             // With the old file gone, a size above 0 has to come from this save; QFileInfo gives
             // 0 for a missing file.
             QFile::remove(project);
             key(keyTarget(*e), Qt::Key_S, true);
         },
         "the project written again", [=] {
             return QFileInfo(project).size() > 0 ? QString() : QStringLiteral("no file");
         },
         60000},
    };
    EXPECT_TRUE(runJourney("large project", steps));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
