// Save, close, start again and open the project from the works page: the timeline, the
// materials and the preview are as they were.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/sound_server.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/menubar/menubar_widget.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/resource/resource_widget.h"
#include "tressel/ui/widget/resource/resource_work_page.h"

namespace tressel::test {
namespace {

constexpr int kMaterialTab = 0;
// Goes to showResourcePage. If this index led to some other page, the qobject_cast in the steps
// below would give null and the step would report "another page".
constexpr int kWorksTab = 3;

// The body runs in two processes. Stage 0 builds and saves a project, then starts stage 1, which
// skips the if block and opens the project again. Files under home carry the project and the
// expected timeline text across.
TEST(Journey, ASavedProjectReopensFromTheWorksPageAfterARestart) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    const QString project = home.file("home/reopened.orv2");
    const QString before = home.file("timeline-before.txt");
    JourneyEditor editor;
    // The step lambdas capture by value, so they copy this pointer and all act on the one editor.
    auto* e = &editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();

    if (journeyStage() == 0) {
        std::vector<Step> steps = firstStartSteps(editor, *media);
        steps.push_back({"press Ctrl+S and save as reopened.orv2",
                         [=] {
                             // The path must be queued before the key press, because the save
                             // dialog that Ctrl+S opens takes its answer from here.
                             e->dialogs->saveAnswers.push_back(project);
                             key(keyTarget(*e), Qt::Key_S, true);
                         },
                         "the project file written and named in the title",
                         [=] {
                             // A check returns an empty string when the step held and the reason
                             // as text when it did not.
                             if (!QFileInfo::exists(project)) return QStringLiteral("no file");
                             const QString title = e->home()->menubar()->titleText();
                             if (!title.contains("reopened")) return "the title reads " + title;
                             return QString();
                         }});
        ASSERT_TRUE(runJourney("save", steps));
        // Taken from the editor while the saved project is still open. Stage 1 compares its own
        // timeline text with this file.
        ASSERT_TRUE(writeFile(before, timelineText(editor).toUtf8()));
        ASSERT_TRUE(editor.close(failure)) << failure.toStdString();
        // Started only after the first editor has closed, so the two never have the project open
        // at the same time.
        StageProcess again(home, 1);
        EXPECT_TRUE(again.finished()) << "the editor started again:\n" << again.output().toStdString();
        // Stage 0 ends here. The steps below are for the restarted editor alone.
        return;
    }

    const QString expected = QString::fromUtf8(readFile(before));
    const std::vector<Step> steps = {
        {"start the editor again", {}, "an empty project",
         [=] { return e->models().project->allSlices().empty() ? QString() : timelineText(*e); }},
        {"open the works page", [=] { showResourcePage(*e, kWorksTab); }, "the saved project listed",
         [=] {
             auto* page = qobject_cast<ResourceWorkPage*>(e->resources()->page());
             if (!page) return QStringLiteral("another page");
             return page->rowCount() >= 1 ? QString() : QStringLiteral("no rows");
         }},
        {"double-click the project's row",
         [=] {
             auto* page = qobject_cast<ResourceWorkPage*>(e->resources()->page());
             doubleClick(page->list()->viewport(), page->rowRect(0).center());
         },
         "the timeline as it was saved", [=] {
             // On a mismatch the timeline text itself is the failure message.
             const QString shown = timelineText(*e);
             return shown == expected ? QString() : shown;
         }},
        {"look at the title and the preview", {}, "the project's name and the clip's red at the start",
         [=] {
             const QString title = e->home()->menubar()->titleText();
             if (!title.contains("reopened")) return "the title reads " + title;
             const QColor centre = previewPixel(*e);
             return near(centre, QColor(255, 0, 0)) ? QString() : "the canvas's centre is " + describe(centre);
         }},
        {"open the material page", [=] { showResourcePage(*e, kMaterialTab); }, "the three materials",
         [=] {
             // A negative x from materialCell counts as "no cell", and the first path without one
             // is named.
             for (const QString& path : {media->clip, media->picture, media->music})
                 if (materialCell(*e, path).x() < 0) return "no cell for " + path;
             return QString();
         }},
    };
    EXPECT_TRUE(runJourney("reopen", steps));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
