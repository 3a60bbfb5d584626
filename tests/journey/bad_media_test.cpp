// Damaged media imported together with a good clip: one message names the three files that gave
// no material, the clip arrives, and nothing else changes.
#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {
namespace {

TEST(Journey, DamagedMediaAreNamedOnceAndTheGoodClipArrives) {
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    // The steps capture by value, so they copy this pointer and not the editor, which has to
    // outlive them.
    auto* e = &editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();
    // Taken before the import, as the text the timeline must still have once the message is
    // closed.
    const QString timeline = timelineText(editor);
    const QStringList bad = {media->truncated, media->empty, media->text};

    // Looked up at each use because the dialog comes and goes between steps. The result is null
    // when no dialog is open or the top one is of another type.
    auto message = [e]() -> MessageDialogView* { return qobject_cast<MessageDialogView*>(e->topDialog()); };
    const std::vector<Step> steps = {
        {"import a truncated clip, a good clip, an empty file and a text file named .mp4 together",
         [=] {
             // The answer is queued before the click that asks for files. The good clip stands
             // second, after a damaged file and before two more, so an import that stops at the
             // first bad file would lose it.
             e->dialogs->openAnswers.push_back({media->truncated, media->clip, media->empty, media->text});
             click(importButton(*e));
         },
         "one message naming the three bad files, not the clip",
         [=] {
             MessageDialogView* shown = message();
             if (!shown) return QStringLiteral("no message");
             // A check returns an empty string when it is met and otherwise the text to report.
             // File names are compared without their folders.
             const QString text = shown->messageLabel()->text();
             for (const QString& path : bad)
                 if (!text.contains(QFileInfo(path).fileName())) return "the message reads: " + text;
             if (text.contains(QFileInfo(media->clip).fileName())) return "the good clip named too: " + text;
             return QString();
         }},
        {"press the message's button", [=] { click(message()->buttons().front()); },
         "no message left, the clip alone in the grid, the timeline as it was",
         [=] {
             if (e->topDialog()) return QStringLiteral("another dialog is open");
             const auto& materials = materialPage(*e)->list()->materials();
             // One material is not enough: its path must be the clip's, or a damaged file in the
             // grid could pass for it.
             if (materials.size() != 1 || materials[0]->path != media->clip)
                 return QStringLiteral("%1 materials in the grid").arg(materials.size());
             const QString shown = timelineText(*e);
             return shown == timeline ? QString() : shown;
         }},
        {"press undo", [=] { key(keyTarget(*e), Qt::Key_Z, true); }, "the import undone as one step: an empty grid",
         [=] {
             const auto& materials = materialPage(*e)->list()->materials();
             return materials.isEmpty() ? QString() : QStringLiteral("%1 materials in the grid").arg(materials.size());
         }},
    };
    // An expectation and not an assertion, so the editor is still closed when a step goes wrong.
    EXPECT_TRUE(runJourney("bad media", steps));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
