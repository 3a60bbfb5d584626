// Recovery: the editor is killed after an edit, once its periodic auto-save has run; the next
// start offers the recovery, and recovering gives the edit back.
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/sound_server.h"
#include "tressel/app_config/app_config.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/dialog/message_dialog.h"

namespace tressel::test {
namespace {

// Stage 0 starts stage 1 in a second process with the same home, kills it once its edit is
// auto-saved, then starts its own editor there and takes up the recovery. Stage 1 makes the edit
// and is meant to end by being killed.
TEST(Journey, AKilledEditorOffersItsAutoSavedEditAtTheNextStart) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    // This file serves twice: its appearance tells stage 0 that the auto-save is done, and its
    // text is what the recovered timeline is compared with.
    const QString edited = home.file("timeline-auto-saved.txt");

    if (journeyStage() == 0) {
        // The editor that is killed runs in a process of its own.
        StageProcess doomed(home, 1);
        // The wait also ends when the other process has stopped, so a failure there does not cost
        // the full 180 seconds.
        const bool saved = QTest::qWaitFor([&] { return QFileInfo::exists(edited) || !doomed.running(); }, 180000);
        // The wait gives true for a process that died as well, so it must also still be running.
        ASSERT_TRUE(saved && doomed.running()) << "the first editor:\n" << doomed.output().toStdString();
        doomed.kill();
    }

    // Both stages start an editor here: stage 1 to make the edit, stage 0 to recover it after the
    // kill.
    JourneyEditor editor;
    auto* e = &editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();

    if (journeyStage() == 1) {
        const std::vector<Step> steps = {
            {"import the clip", [=] {
                 e->dialogs->openAnswers.push_back({media->clip});
                 click(importButton(*e));
             },
             "the clip in the grid", [=] { return materialCell(*e, media->clip).x() < 0 ? QStringLiteral("no cell") : QString(); }},
            {"drag the clip to the main track at 2 s",
             [=] { dropMaterial(*e, media->clip, firstTrack(*e, EditTrackType::video), 2000); },
             "the clip on the main track", [=] { return slicesOf(*e, EditTrackType::video).empty() ? QStringLiteral("none") : QString(); }},
            {"go on working until the auto-save has run", {}, "the auto-saved file named in the settings",
             [=] {
                 // Written, and named in the settings file the next start reads.
                 const QString path = e->models().appConfig->autoSavePath;
                 // Read back from disk, because a killed process loses what it held in memory.
                 const QByteArray ini = readFile(AppConfig::defaultConfigPath());
                 // Just the file name is looked for, so it does not matter how the settings file
                 // writes the rest of the path.
                 if (path.isEmpty() || !QFileInfo::exists(path) || !ini.contains(QFileInfo(path).fileName().toUtf8()))
                     return QStringLiteral("no auto-save yet");
                 return QString();
             },
             120000},
        };
        ASSERT_TRUE(runJourney("edit and auto-save", steps));
        // Written after the auto-save is confirmed and not before: stage 0 kills this process once
        // the file exists.
        ASSERT_TRUE(writeFile(edited, timelineText(editor).toUtf8()));
        // Here the editor is killed; it waits for that.
        const bool ended = QTest::qWaitFor([] { return false; }, 300000);
        FAIL() << "the editor was not killed" << ended;
    }

    const QString expected = QString::fromUtf8(readFile(edited));
    // Null when no dialog is open or the top one is of another kind, which the first step reports
    // as no offer.
    auto prompt = [e] { return qobject_cast<MessageDialogView*>(e->topDialog()); };
    const std::vector<Step> steps = {
        {"start the editor after it was killed", {}, "the offer to recover the auto-saved project",
         [=] { return prompt() ? QString() : QStringLiteral("no offer"); }},
        {"press the offer's first button (recover)", [=] { click(prompt()->buttons().front()); },
         "the edit back on the timeline", [=] {
             const QString shown = timelineText(*e);
             return shown == expected ? QString() : shown;
         }},
    };
    EXPECT_TRUE(runJourney("recovery", steps));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
