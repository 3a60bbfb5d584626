// The language: English chosen in the settings, the editor started again, and every label of
// the main window, of each resource page and of the panels of the slices reads English.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/sound_server.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/dialog/setting_dialog.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/menubar/menubar_widget.h"
#include "tressel/ui/widget/parts/choice_list.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"
#include "tressel/ui/widget/resource/resource_widget.h"
#include "tressel/ui/widget/toolbar/toolbar_widget.h"
#include "tressel/ui/widget/track/timeline_widget.h"

namespace tressel::test {
namespace {

// U+3000 to U+9FFF takes in CJK punctuation, kana and the common ideographs: 简 is U+7B80 and
// counts, é is U+00E9 and does not. Full-width forms such as U+FF1A lie above the range and pass.
// An empty text gives false.
bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() <= 0x9fff; });
}

// The first visible text under `root` that is not English, with the kind of view that shows it;
// "" when every one is.
QString chineseLabel(QWidget* root) {
    // A missing view gives a text, which the steps read as a failure, so it cannot pass for a view
    // with English labels.
    if (!root) return QStringLiteral("no view");
    // findChildren goes down the whole tree but leaves out root itself, so root is put in front.
    QList<QWidget*> views = root->findChildren<QWidget*>();
    views.prepend(root);
    for (QWidget* view : views) {
        // isVisible is false for a widget under a hidden parent too, so a page or panel has to be
        // on screen before this function can judge it.
        if (!view->isVisible()) continue;
        QStringList texts;
        if (auto* label = qobject_cast<QLabel*>(view)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(view)) texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(view)) texts << group->title();
        // The placeholder is the program's own text; what the field holds may be the user's and is
        // not read.
        if (auto* field = qobject_cast<QLineEdit*>(view)) texts << field->placeholderText();
        if (auto* tool = dynamic_cast<ToolbarButton*>(view)) texts << tool->label();
        texts << view->toolTip();
        for (const QString& text : texts)
            if (hasChinese(text)) return QString::fromLatin1(view->metaObject()->className()) + ": " + text;
    }
    return {};
}

// The test runs in two processes that share one home. Stage 0 picks English in a Chinese window,
// closes the editor and starts stage 1, which reads the labels after a fresh start. A step's check
// returns an empty string when it holds, else what it saw instead.
TEST(Journey, EnglishChosenInTheSettingsRunsTheNextStartInEnglish) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    // The steps' [=] copies this pointer and not the editor, so they act on one editor, which must
    // outlive them.
    auto* e = &editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();
    // Null when no dialog is open and also when another kind is on top, so settings() is null
    // while the hint covers the settings dialog.
    auto settings = [e] { return qobject_cast<SettingDialog*>(e->topDialog()); };
    auto hint = [e] { return qobject_cast<MessageDialogView*>(e->topDialog()); };

    if (journeyStage() == 0) {
        const std::vector<Step> steps = {
            {"press the settings button", [=] { click(e->home()->menubar()->settingsButton()); },
             "its drop-down list", [=] {
                 return e->home()->menubar()->dropDownList() ? QString() : QStringLiteral("no list");
             }},
            {"pick the list's first row (settings)",
             [=] {
                 QWidget* list = e->home()->menubar()->dropDownList();
                 click(list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).front());
             },
             "the settings dialog, in Chinese", [=] {
                 if (!settings()) return QStringLiteral("no settings dialog");
                 return settings()->languageFaceText() == "简体中文" ? QString() : settings()->languageFaceText();
             }},
            {"open the language list", [=] { click(settings()->languageBox()); }, "the two languages listed",
             [=] {
                 ChoiceList* list = settings()->languageBox()->listView();
                 if (!list) return QStringLiteral("no list");
                 return list->count() == 2 ? QString() : QStringLiteral("%1 entries").arg(list->count());
             }},
            {"pick English",
             [=] {
                 ChoiceList* list = settings()->languageBox()->listView();
                 // Rows count from 0, so row 1 is the second of the two entries. Its rectangle is
                 // in the viewport's coordinates, hence the click on the viewport.
                 click(list->viewport(), list->rowRect(1).center());
             },
             "the hint that the next start takes it", [=] { return hint() ? QString() : QStringLiteral("no hint"); }},
            {"press the hint's button", [=] { click(hint()->buttons().front()); }, "the settings dialog showing English",
             [=] {
                 if (!settings()) return QStringLiteral("no settings dialog on top");
                 return settings()->languageFaceText() == "English" ? QString() : settings()->languageFaceText();
             }},
            {"close the settings dialog", [=] { click(settings()->findChild<DialogTitleBar*>()->closeButton()); },
             "no dialog, the window still in Chinese",
             [=] {
                 // The chineseLabel test below is used the other way round: an empty result fails,
                 // since the choice must not take effect before the restart.
                 if (e->topDialog()) return QStringLiteral("a dialog is open");
                 return chineseLabel(e->home()).isEmpty() ? QStringLiteral("no Chinese left before the restart")
                                                          : QString();
             }},
        };
        ASSERT_TRUE(runJourney("choose English", steps));
        // This editor is closed before the second process starts, as both work in the same home.
        ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
        StageProcess again(home, 1);
        EXPECT_TRUE(again.finished()) << "the editor started again:\n" << again.output().toStdString();
        // Stage 0 ends here; what follows runs in the process started above.
        return;
    }

    std::vector<Step> steps = {
        {"start the editor again", {}, "every label of the main window in English",
         [=] { return chineseLabel(e->window()); }},
    };
    for (int tab = 0; tab < 4; ++tab) {
        steps.push_back({QStringLiteral("open resource page %1").arg(tab + 1), [=] { showResourcePage(*e, tab); },
                         "its labels in English", [=] {
                             ResourceWidget* browser = e->resources();
                             // A tab's position is not taken for its page number: tabs() maps the
                             // position clicked to the page expected.
                             if (!browser || browser->pageIndex() != ResourceWidget::tabs()[tab])
                                 return QStringLiteral("another page");
                             // chineseLabel reads just the widget kinds it knows, so the tab's own
                             // text is asked from the browser.
                             const QString tabText = browser->_getIndexTableText(browser->pageIndex());
                             if (hasChinese(tabText)) return "the tab reads " + tabText;
                             return chineseLabel(browser);
                         }});
    }
    // The loop leaves the fourth tab open, but the import button and the grid are on the material
    // page.
    steps.push_back({"open the material page again", [=] { showResourcePage(*e, 0); }, "the material page",
                     [=] { return materialPage(*e) ? QString() : QStringLiteral("another page"); }});
    steps.push_back({"import the clip, the picture and the music",
                     [=] {
                         // The answer is queued before the click, because the click may ask for
                         // the files at once.
                         e->dialogs->openAnswers.push_back({media->clip, media->picture, media->music});
                         click(importButton(*e));
                     },
                     "three materials", [=] {
                         for (const QString& path : {media->clip, media->picture, media->music})
                             if (materialCell(*e, path).x() < 0) return "no cell for " + path;
                         return QString();
                     }});
    const struct {
        const char* name;
        EditTrackType type;
        QString path;
    } kinds[] = {{"clip", EditTrackType::video, media->clip},
                 {"picture", EditTrackType::image, media->picture},
                 {"music", EditTrackType::music, media->music}};
    for (const auto& kind : kinds) {
        const EditTrackType type = kind.type;
        const QString path = kind.path;
        steps.insert(steps.end(), {
            {"click the empty end of the text row",
             [=] {
                 // Time 0 serves for the row's y alone; x is 5 px inside the right edge. From the
                 // second round on, the left pane still shows the last slice's panel, and this
                 // click brings back the browser that the drag needs.
                 const QPoint row = timelinePoint(*e, firstTrack(*e, EditTrackType::text), 0);
                 click(e->timeline(), QPoint(e->timeline()->width() - 5, row.y()));
             },
             "the resource browser on the material page", [=] {
                 return materialPage(*e) ? QString() : QStringLiteral("no material page");
             }},
            {QStringLiteral("drop the %1 on its track at 0").arg(kind.name),
             [=] { dropMaterial(*e, path, firstTrack(*e, type), 0); }, "the slice on the track",
             [=] { return slicesOf(*e, type).empty() ? QStringLiteral("no slice") : QString(); }},
            {QStringLiteral("double-click the %1").arg(kind.name),
             [=] { doubleClick(e->timeline(), timelinePoint(*e, firstTrack(*e, type), 500)); },
             "its panel, labelled in English", [=] {
                 // Without this test the browser's labels, already found to be English, would pass
                 // for the panel's.
                 if (e->resources()) return QStringLiteral("the resource browser, not a panel");
                 return chineseLabel(e->home()->leftPane());
             }},
        });
    }
    EXPECT_TRUE(runJourney("English", steps));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
