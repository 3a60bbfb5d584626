// Editing after the first start: a trim by the clip's edge, a split from the toolbar at the play
// position, a transition dropped on the joint, a save; then every edit undone from the toolbar
// step by step back to the first start's project and redone, the timeline agreeing at every
// step, and the project saved after the redo byte for byte the one saved before the undo.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/sound_server.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/edit/crop_gesture.h"
#include "tressel/ui/widget/edit/media_crop_widget.h"
#include "tressel/ui/widget/edit/media_edit_widget.h"
#include "tressel/ui/widget/edit/media_pages_widget.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/edit/subtitle_edit_widget.h"
#include "tressel/ui/widget/toolbar/subtitle_dialog.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/widget/edit/transition_edit_widget.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/resource/resource_transition_page.h"
#include "tressel/ui/widget/resource/resource_widget.h"
#include "tressel/ui/widget/resource/transition_list.h"
#include "tressel/ui/widget/toolbar/toolbar_widget.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {
namespace {


TEST(Journey, EditingUndoneAndRedoneSavesTheSameProject) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();
    // The edits below work on the clips and tracks this journey leaves, so the test ends here if
    // it does not get through.
    ASSERT_TRUE(runJourney("first start", firstStartSteps(editor, *media)));

    auto* e = &editor;
    const QString project = home.file("home/journey.orv2");
    // What the timeline read before each edit, the first start's project first.
    auto states = std::make_shared<QStringList>();
    // Called at the start of an action that edits, before the edit is made. Entry i is thus the
    // timeline before edit i + 1, and the undo steps rely on one entry for each undo step.
    auto remember = [e, states] { *states << timelineText(*e); };
    // Shared because the lambdas copy their captures: the save step fills it and the last step of
    // the history reads the same bytes.
    auto saved = std::make_shared<QByteArray>();

    // These steps get a copy of remember, which still appends to the same list, so their edits
    // come first in the history.
    std::vector<Step> editing = trimSplitAndJoinSteps(editor, remember);
    // The place and size before a drag pass from a step's action to its check through these two
    // pointers.
    auto picturePlace = std::make_shared<QPoint>();
    auto pictureSize = std::make_shared<QSize>();
    // The paths the test brought itself. otherMaterial uses them to pick out the one material that
    // is not among them, the subtitle template made later.
    const QStringList known = {media->clip, media->silent, media->portrait, media->picture, media->gif, media->music};
    // The panel is looked up at each use, since it is opened and closed along the way and a kept
    // pointer could outlive it.
    auto panel = [e] { return e->leftPane<TransitionEditWidget>(); };
    // Needs at least one transition in the project, which the trim, split and join steps have to
    // leave behind.
    auto transition = [e] { return e->models().project->transitions.front(); };
    editing.insert(editing.end(), {
        {"double-click the transition's mark on the joint",
         [=] { doubleClick(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::video), 3000)); },
         "the transition panel showing its duration", [=] {
             if (!panel()) return QStringLiteral("no transition panel");
             const int shown = panel()->durationBox()->value();
             // The field must agree with the model before it is changed, so the next step starts
             // from a panel that shows the right transition.
             return shown == int(transition()->duration()) ? QString() : QStringLiteral("the field shows %1").arg(shown);
         }},
        {"type 1200 into the duration field and press Back",
         [=] {
             remember();
             QLineEdit* field = panel()->durationBox()->lineEdit();
             field->setFocus(Qt::MouseFocusReason);
             // Selecting the old number first makes the typed digits replace it. Without this 1200
             // would be added to what the field already holds.
             field->selectAll();
             typeText(field, "1200");
             click(panel()->backButton());
         },
         "the transition 1200 ms long, the resource browser back", [=] {
             // Read from the model and not from the field, whose panel is closed by now.
             if (transition()->duration() != 1200) return QStringLiteral("%1 ms long").arg(transition()->duration());
             return e->resources() ? QString() : QStringLiteral("no resource browser");
         }},
        {"click the image row at 5.5 s", [=] { click(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::image), 5500)); },
         "the picture selected at the play position", [=] {
             const auto images = slicesOf(*e, EditTrackType::image);
             // The steps after this one take the first image slice without a look at the list, so
             // an empty row has to end the journey here.
             if (images.empty() || !images[0]->selected()) return QStringLiteral("the picture not selected");
             const std::int64_t pts = e->models().project->previewPts();
             // A pixel on the timeline spans some milliseconds, so the position may fall up to 100
             // ms short of the click. 5400 passes, 5399 and 5501 do not.
             return pts >= 5400 && pts <= 5500 ? QString() : QStringLiteral("at %1 ms").arg(pts);
         }},
        {"drag the picture in the preview 40 px right and 20 px down",
         [=] {
             remember();
             auto image = std::dynamic_pointer_cast<EditGraphicsSlice>(slicesOf(*e, EditTrackType::image)[0]);
             const MediaShown before = MediaShown::of(*image);
             *picturePlace = {before[MediaField::x], before[MediaField::y]};
             // The x and y of a picture are its centre in project coordinates, and previewPoint
             // turns them into a point of the preview widget. The drag therefore starts in the
             // middle, away from the resize handles.
             const QPoint from = previewPoint(*e, QPointF(before[MediaField::x], before[MediaField::y]));
             drag(e->preview()->pictureArea(), from, from + QPoint(40, 20));
         },
         "the picture moved right and down", [=] {
             auto image = std::dynamic_pointer_cast<EditGraphicsSlice>(slicesOf(*e, EditTrackType::image)[0]);
             const MediaShown now = MediaShown::of(*image);
             // The 40 and 20 pixels are widget pixels, which need not be the same distance in the
             // project. The check asks just that both coordinates have grown.
             if (now[MediaField::x] <= picturePlace->x() || now[MediaField::y] <= picturePlace->y())
                 return QStringLiteral("the picture's centre at %1, %2 (was %3, %4)")
                     .arg(now[MediaField::x]).arg(now[MediaField::y]).arg(picturePlace->x()).arg(picturePlace->y());
             return QString();
         }},
        {"drag the picture's bottom-right corner in the preview 30 px out",
         [=] {
             remember();
             auto image = std::dynamic_pointer_cast<EditGraphicsSlice>(slicesOf(*e, EditTrackType::image)[0]);
             const MediaShown before = MediaShown::of(*image);
             *pictureSize = {before[MediaField::width], before[MediaField::height]};
             // The corner lies half the size away from the centre: with x 960 and width 400 the
             // right edge is at 1160. Dividing by 2.0 keeps the half of an odd size.
             const QPoint corner = previewPoint(*e, QPointF(before[MediaField::x] + before[MediaField::width] / 2.0,
                                                            before[MediaField::y] + before[MediaField::height] / 2.0));
             // The pointer comes over the handle before the button goes down, as a hand moves it.
             moveTo(e->preview()->pictureArea(), corner, false);
             drag(e->preview()->pictureArea(), corner, corner + QPoint(30, 30));
         },
         "the picture larger", [=] {
             auto image = std::dynamic_pointer_cast<EditGraphicsSlice>(slicesOf(*e, EditTrackType::image)[0]);
             const MediaShown now = MediaShown::of(*image);
             // Both sides have to grow, so a drag that moved the picture or stretched it one way
             // does not pass.
             if (now[MediaField::width] <= pictureSize->width() || now[MediaField::height] <= pictureSize->height())
                 return QStringLiteral("the picture %1 x %2 (was %3 x %4)")
                     .arg(now[MediaField::width]).arg(now[MediaField::height]).arg(pictureSize->width()).arg(pictureSize->height());
             return QString();
         }},
        {"double-click the picture on the image row",
         [=] { doubleClick(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::image), 5500)); },
         "the picture's media panel", [=] {
             auto* pages = e->leftPane<MediaPagesWidget>();
             return pages && pages->mediaPage() ? QString() : QStringLiteral("no media panel");
         }},
        {"type 50 into the opacity field and press Back",
         [=] {
             remember();
             // The panel was opened by the step before, whose check made sure that the media page
             // is there.
             QLineEdit* field = e->leftPane<MediaPagesWidget>()->mediaPage()->field(MediaField::translucent)->lineEdit();
             field->setFocus(Qt::MouseFocusReason);
             field->selectAll();
             typeText(field, "50");
             click(e->leftPane<MediaPagesWidget>()->backButton());
         },
         "the picture at opacity 50, the resource browser back", [=] {
             auto image = std::dynamic_pointer_cast<EditGraphicsSlice>(slicesOf(*e, EditTrackType::image)[0]);
             const int opacity = MediaShown::of(*image)[MediaField::translucent];
             if (opacity != 50) return QStringLiteral("opacity %1").arg(opacity);
             if (!e->resources()) return QStringLiteral("no resource browser");
             // The green picture over the empty canvas at a fifth of its strength.
             const MediaShown shown = MediaShown::of(*image);
             // Samples the picture's centre, read again from the slice because the earlier drags
             // have moved and resized it.
             const QPoint at = previewPoint(*e, QPointF(shown[MediaField::x], shown[MediaField::y]));
             const QColor pixel = e->preview()->pictureArea()->grab().toImage().pixelColor(at);
             // Green from 20 to 120 with little red and blue passes. A green of 255 would mean
             // that the opacity is not applied, and one near 0 that the picture is not drawn.
             if (pixel.green() > 120 || pixel.green() < 20 || pixel.red() > 60 || pixel.blue() > 60)
                 return "the preview shows the picture as " + describe(pixel);
             return QString();
         }},
        {"double-click the clip's first half", [=] { doubleClick(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::video), 1000)); },
         "the clip's media panel", [=] {
             auto* pages = e->leftPane<MediaPagesWidget>();
             return pages && pages->mediaPage() ? QString() : QStringLiteral("no media panel");
         }},
        {"press the crop tab", [=] { click(e->leftPane<MediaPagesWidget>()->tab(1)); }, "the crop page with its frame",
         [=] {
             auto* pages = e->leftPane<MediaPagesWidget>();
             if (!pages || !pages->cropPage()) return QStringLiteral("no crop page");
             return pages->cropPage()->gesture()->isActive() ? QString() : QStringLiteral("no crop frame");
         }},
        {"drag the crop frame's top-left corner 30 px in",
         [=] {
             remember();
             MediaCropWidget* crop = e->leftPane<MediaPagesWidget>()->cropPage();
             // Taken from the frame as it is painted now, so the drag meets the handle at whatever
             // scale the crop page uses.
             const QPoint corner = crop->gesture()->paintRect().topLeft().toPoint();
             moveTo(crop->overlay(), corner, false);
             drag(crop->overlay(), corner, corner + QPoint(30, 30));
         },
         "the clip cropped from its top-left", [=] {
             auto clip = std::dynamic_pointer_cast<EditGraphicsSlice>(slicesOf(*e, EditTrackType::video)[0]);
             const CropRect& crop = clip->cropRect();
             // Moving the top-left corner inwards raises both the left and the top inset. If
             // either stays 0, the timeline's text is the report.
             return crop.left > 0 && crop.top > 0 ? QString() : timelineText(*e);
         }},
        {"press Back", [=] { click(e->leftPane<MediaPagesWidget>()->backButton()); }, "the resource browser",
         [=] { return e->resources() ? QString() : QStringLiteral("no resource browser"); }},
        {"open the material page", [=] { showResourcePage(*e, 0); }, "the material page",
         [=] { return materialPage(*e) ? QString() : QStringLiteral("another page"); }},
        {"press the toolbar's subtitle button", [=] { click(e->toolbar()->subtitleButton()); }, "the subtitle dialog",
         [=] { return qobject_cast<SubtitleDialog*>(e->topDialog()) ? QString() : QStringLiteral("no subtitle dialog"); }},
        {"type the label Title and press Create",
         [=] {
             // Creating the template is an undo step of its own, before it is ever put on a track.
             remember();
             auto* dialog = qobject_cast<SubtitleDialog*>(e->topDialog());
             typeText(dialog->labelField(), "Title");
             click(dialog->createButton());
         },
         "the template in the material grid", [=] {
             if (e->topDialog()) return QStringLiteral("a dialog is open");
             // A negative index means that the grid holds nothing beyond the known files.
             return otherMaterial(*e, known) < 0 ? QStringLiteral("no new material") : QString();
         }},
        {"drag the template to the text track at 1 s",
         [=] {
             remember();
             // The template's place in the grid is looked up and not assumed, as it depends on the
             // order of the materials.
             dropMaterialAt(*e, otherMaterial(*e, known), firstTrack(*e, EditTrackType::text), 1000);
         },
         "a text from 1 s on the text track", [=] {
             const auto texts = slicesOf(*e, EditTrackType::text);
             // Exactly one text, starting at 1000 ms to the millisecond. A second slice or a drop
             // a little off shows up as the timeline's text.
             return texts.size() == 1 && texts[0]->start() == 1000 ? QString() : timelineText(*e);
         }},
        {"double-click the text", [=] { doubleClick(e->timeline(), timelinePoint(*e, firstTrack(*e, EditTrackType::text), 1500)); },
         "the text panel", [=] { return e->leftPane<SubtitleEditWidget>() ? QString() : QStringLiteral("no text panel"); }},
        // The content's changes while its field keeps the focus are one undo step.
        {"select the content field's text and type H",
         [=] {
             // The one entry for both letters. It holds the timeline with the template's own text,
             // which is where a single undo has to return.
             remember();
             QPlainTextEdit* field = e->leftPane<SubtitleEditWidget>()->contentField();
             field->setFocus(Qt::MouseFocusReason);
             field->selectAll();
             typeText(field, "H");
         },
         "the text reading H", [=] {
             auto text = std::dynamic_pointer_cast<EditTextSlice>(slicesOf(*e, EditTrackType::text).front());
             return text->contextText == "H" ? QString() : "the text reads " + text->contextText;
         }},
        {"type i",
         [=] { typeText(e->leftPane<SubtitleEditWidget>()->contentField(), "i"); },
         "the text reading Hi", [=] {
             auto text = std::dynamic_pointer_cast<EditTextSlice>(slicesOf(*e, EditTrackType::text).front());
             return text->contextText == "Hi" ? QString() : "the text reads " + text->contextText;
         }},
        {"press Bold",
         [=] {
             // Pressing the toggle ends the run of typing, so this entry reads Hi without bold and
             // the next undo step starts from it.
             remember();
             click(e->leftPane<SubtitleEditWidget>()->toggle(SubtitleEditState::Toggle::bold));
         },
         "the text bold", [=] {
             auto text = std::dynamic_pointer_cast<EditTextSlice>(slicesOf(*e, EditTrackType::text).front());
             return text->bold ? QString() : QStringLiteral("not bold");
         }},
        {"press Back", [=] { click(e->leftPane<SubtitleEditWidget>()->backButton()); }, "the resource browser",
         [=] { return e->resources() ? QString() : QStringLiteral("no resource browser"); }},
        {"press Ctrl+S and save as journey.orv2",
         [=] {
             // Saving is no edit. This entry is the state after the last one, which the redo steps
             // need as their final target.
             remember();
             e->dialogs->saveAnswers.push_back(project);
             key(keyTarget(*e), Qt::Key_S, true);
         },
         "the project file written",
         [=] {
             if (!QFileInfo::exists(project)) return QStringLiteral("no file");
             *saved = readFile(project);
             // The bytes are kept for the comparison at the end, and an empty file would make that
             // comparison worthless.
             return saved->isEmpty() ? QStringLiteral("an empty file") : QString();
         }},
    });
    ASSERT_TRUE(runJourney("editing", editing));

    // Back through every edit from the toolbar, then forward again.
    std::vector<Step> history;
    // Copied after the editing journey has run, because the list is filled by its actions. Steps
    // built earlier would have found it empty.
    const QStringList before = *states;
    // The last entry is the present state, so undo begins at the one before it. With 3 entries, 2
    // edits lie between them: undo aims at entries 1 and 0, then redo at 1 and 2.
    for (int i = int(before.size()) - 2; i >= 0; --i) {
        history.push_back({QStringLiteral("press undo (back to before edit %1)").arg(i + 1),
                           [=] { click(e->toolbar()->undoButton()); }, before[i],
                           [=] {
                               const QString shown = timelineText(*e);
                               // Compared after each press, so an undo that takes back too much or
                               // too little is reported at its own edit and not at the end.
                               return shown == before[i] ? QString() : shown;
                           }});
    }
    // Starts at 1 because entry 0 is already on screen after the last undo, and ends at the state
    // that was saved.
    for (int i = 1; i < int(before.size()); ++i) {
        const QString target = before[i];
        history.push_back({QStringLiteral("press redo (edit %1 again)").arg(i), [=] { click(e->toolbar()->redoButton()); },
                           target, [=] {
                               const QString shown = timelineText(*e);
                               return shown == target ? QString() : shown;
                           }});
    }
    history.push_back({"move the saved file away and press Ctrl+S",
                       [=] {
                           // With the old file gone, a file at this path can only come from the
                           // new save. No answer is queued this time: the project has to remember
                           // where it was saved.
                           QFile::remove(project);
                           key(keyTarget(*e), Qt::Key_S, true);
                       },
                       "the project saved again, byte for byte the file saved before the undo",
                       [=] {
                           if (!QFileInfo::exists(project)) return QStringLiteral("no file");
                           const QByteArray again = readFile(project);
                           // Compares the raw bytes, so a changed order or a number written
                           // differently counts as a difference even when the timeline reads the
                           // same.
                           if (again != *saved) return "a different file:\n" + QString::fromUtf8(again);
                           return QString();
                       }});
    // Not an assertion, so the editor is closed in order even after a step that went wrong.
    EXPECT_TRUE(runJourney("undo and redo", history));
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
