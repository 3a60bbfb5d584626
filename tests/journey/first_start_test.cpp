// The first start: a Chinese interface over an empty project; media imported through the
// material page and dragged onto their tracks; the preview shows the clip; Space plays and
// stops; Left and Right step the play position after a click on a tile of the material grid
// and on the blank part of a property panel, as they do from the start.
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/sound_server.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/project_time.h"
#include "tressel/ui/widget/edit/media_pages_widget.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/ui/widget/track/timeline_widget.h"

namespace tressel::test {
namespace {

// A click as the window system delivers it: to the innermost widget under the point, marked as
// coming from the user, so the widget that takes the focus on a click takes it.
void userClick(QWidget* area, QPoint pos) {
    if (!area) return;
    QWidget* target = area->childAt(pos);
    if (!target) target = area;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(area, pos));
}

// Steps one frame with `key` from where the play position is, and checks it got there.
std::vector<Step> frameStepSteps(JourneyEditor& editor, const QString& after, int keyCode) {
    auto* e = &editor;
    auto before = std::make_shared<std::int64_t>(-1);
    const bool right = keyCode == Qt::Key_Right;
    return {{QStringLiteral("press %1 after %2").arg(right ? "Right" : "Left", after),
             [e, before, keyCode] {
                 *before = e->models().project->previewPts();
                 key(keyTarget(*e), keyCode);
             },
             right ? "the play position one frame later" : "the play position one frame earlier",
             [e, before, right] {
                 const EditProject& project = *e->models().project;
                 const std::int64_t expected =
                     right ? nextFramePts(*before, project.duration()) : previousFramePts(*before);
                 if (project.previewPts() == expected) return QString();
                 return QStringLiteral("the play position at %1 ms (was %2, the key went to %3)")
                     .arg(project.previewPts())
                     .arg(*before)
                     .arg(keyTarget(*e) ? keyTarget(*e)->metaObject()->className() : "nothing");
             },
             5000}};
}

TEST(Journey, FirstStartImportsDropsAndPlays) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();

    auto* e = &editor;
    const QString clip = media->clip;
    std::vector<Step> steps = firstStartSteps(editor, *media);
    steps.push_back({"click the clip's tile in the material grid",
                     [e, clip] { userClick(materialPage(*e)->list()->viewport(), materialCell(*e, clip)); },
                     "the clip selected, the grid holding the keys", [e, clip] {
                         ResourceMaterialPage* page = materialPage(*e);
                         if (!page) return QStringLiteral("no material page");
                         const auto& chosen = page->selection().items;
                         if (chosen.size() != 1 || chosen.front()->path != clip)
                             return QStringLiteral("%1 materials selected").arg(chosen.size());
                         if (keyTarget(*e) != page->list()) return QStringLiteral("the keys elsewhere");
                         return QString();
                     }});
    for (const Step& step : frameStepSteps(editor, "the click on the tile", Qt::Key_Right)) steps.push_back(step);
    steps.push_back({"double-click the clip on the main track at 1 s",
                     [e] { doubleClick(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::video), 1000)); },
                     "the clip's media panel", [e] {
                         auto* pages = e->leftPane<MediaPagesWidget>();
                         return pages && pages->mediaPage() ? QString() : QStringLiteral("no media panel");
                     }});
    steps.push_back({"click the blank foot of the panel",
                     [e] {
                         QWidget* area = e->leftPane<MediaPagesWidget>()->scrollArea()->viewport();
                         userClick(area, QPoint(2, area->height() - 2));
                     },
                     "the panel holding the keys", [e] {
                         auto* pages = e->leftPane<MediaPagesWidget>();
                         QWidget* focus = keyTarget(*e);
                         if (!pages) return QStringLiteral("no media panel");
                         return focus != static_cast<QWidget*>(e->app()) && pages->isAncestorOf(focus)
                                    ? QString()
                                    : QStringLiteral("the keys with %1").arg(focus ? focus->metaObject()->className()
                                                                                   : "nothing");
                     }});
    for (const Step& step : frameStepSteps(editor, "the click on the panel", Qt::Key_Left)) steps.push_back(step);

    EXPECT_TRUE(runJourney("first start", steps));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
