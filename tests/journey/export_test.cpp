// Export of the edited project from the export dialog, to ".mp4" at 1280 x 720 and to ".mp3":
// the progress dialog reaches 100 %, the files carry the expected streams and lengths, and the
// frame at the middle of the transition blends the clip's red and blue halves.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include "journey_support.h"
#include "journey_views.h"
#include "support/ffmpeg_run.h"
#include "support/sound_server.h"
#include "tressel/generated/l10n.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/widget/dialog/export_progress_dialog.h"
#include "tressel/ui/widget/dialog/export_video_dialog.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/menubar/menubar_widget.h"
#include "tressel/ui/widget/parts/choice_list.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"
#include "tressel/ui/widget/resource/resource_widget.h"
#include "tressel/ui/widget/toolbar/subtitle_dialog.h"
#include "tressel/ui/widget/toolbar/toolbar_widget.h"
#include "tressel/ui/widget/track/timeline_widget.h"

namespace tressel::test {
namespace {

// "codec_type width height" per stream and the container's length, as ffprobe reports them.
struct Probed {
    // One entry per stream in the order ffprobe lists them, for example "audio" then "video 1280
    // 720", so comparing the list also checks the stream order.
    QStringList streams;
    // Stays 0 when ffprobe prints no number, which makes the length comparison fail.
    double seconds = 0;
};

// Runs ffprobe and hands back its trimmed standard output. The csv format with p=0 leaves out the
// section names, so only the values asked for remain, one line per stream or format.
QString ffprobe(const QString& file, const QString& entries) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", entries, "-of", "csv=p=0", file});
    // The result of the wait is not looked at: a run that fails or takes over 60 seconds shows up
    // as empty or partial text, which the callers' expectations then reject.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Asks ffprobe twice, as stream entries and the container's duration are separate sections and
// would otherwise have to be told apart in one output.
Probed probe(const QString& file) {
    Probed probed;
    // Empty fields are dropped because a sound stream has no width or height: it becomes plain
    // "audio", while "video,1280,720" becomes "video 1280 720".
    for (const QString& line : ffprobe(file, "stream=codec_type,width,height").split('\n', Qt::SkipEmptyParts))
        probed.streams << line.split(',', Qt::SkipEmptyParts).join(' ').trimmed();
    probed.seconds = ffprobe(file, "format=duration").toDouble();
    return probed;
}

// Finds a button by its exact shown text, passing over hidden ones. It returns null when there is
// none; click() ignores null, so the step's own check reports what is on screen.
QPushButton* buttonLabelled(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

// First edits a project through the interface, then exports it twice and reads the written files
// back with ffprobe and ffmpeg. The lengths and the transition's time come from the project model,
// so the files are compared with what was really edited.
TEST(Journey, TheEditedProjectExportsToVideoAndToSound) {
    TRESSEL_SKIP_WITHOUT_SOUND_SERVER();
    // Declared before the editor, so it is destroyed after it and the folders remain while the
    // editor shuts down.
    JourneyHome home;
    const auto media = JourneyMedia::make(home.file("media"));
    ASSERT_TRUE(media);
    JourneyEditor editor;
    // The steps capture by value, so they take this pointer instead of a copy of the editor.
    auto* e = &editor;
    QString failure;
    ASSERT_TRUE(editor.start(failure)) << failure.toStdString();
    // The clip cut back to its red part, the blue clip after it, and a cross between the two.
    auto redEnd = std::make_shared<std::int64_t>(0);
    // Passed to otherMaterial so that the created subtitle template can be told from the imported
    // files.
    const QStringList known = {media->clip,    media->silent, media->portrait, media->picture,
                               media->gif,     media->music,  media->blue};
    // Looked up when a step runs, because the whole list is built before the first step has
    // changed the project.
    const auto mainTrack = [e] { return firstTrack(*e, EditTrackType::video); };
    // The steps appended below work on the state that these leave behind, so they have to stay at
    // the front.
    std::vector<Step> steps = firstStartSteps(editor, *media);
    steps.insert(steps.end(), {
        {"drag the clip's right edge 80 px to the left",
         [=] {
             // The clip is 3 s of red and 3 s of blue, so its right edge lies at 6000 ms; 3 px to
             // the left of it puts the press just inside the clip.
             const QPoint edge = timelinePoint(*e, mainTrack(), 6000) - QPoint(3, 0);
             drag(e->timeline(), edge, edge - QPoint(80, 0));
         },
         "the clip's red part alone", [=] {
             // The new length follows from a distance in pixels, so a range is accepted. It must
             // not exceed 3000 ms, where the clip turns blue, or the cut would leave blue in it.
             const auto slices = slicesOf(*e, EditTrackType::video);
             if (slices.size() != 1 || slices[0]->duration() > 3000 || slices[0]->duration() < 2500)
                 return slicesAre(slices, {{0, 2900}});
             *redEnd = slices[0]->duration();
             return QString();
         }},
        {"import the blue clip", [=] {
             // The answer is queued before the click, since a file dialog asked with an empty
             // queue counts as cancelled.
             e->dialogs->openAnswers.push_back({media->blue});
             click(importButton(*e));
         },
         "its cell in the grid", [=] { return materialCell(*e, media->blue).x() < 0 ? QStringLiteral("no cell") : QString(); }},
        {"drag the blue clip to the main track at the red part's end",
         [=] { dropMaterial(*e, media->blue, mainTrack(), *redEnd); }, "the blue clip right after the red part",
         [=] { return slicesAre(slicesOf(*e, EditTrackType::video), {{0, *redEnd}, {*redEnd, 2000}}); }},
        {"open the transition page", [=] { showResourcePage(*e, kTransitionTab); }, "the transition page",
         [=] { return e->resources() && e->resources()->pageIndex() == ResourcePageIndex::transition ? QString() : QStringLiteral("another page"); }},
        {"drag Overlap_Cross onto the joint", [=] { dropTransition(*e, kOverlapCross, *redEnd); },
         "a transition between the red and the blue clip",
         [=] { return e->models().project->transitions.size() == 1 ? QString() : timelineText(*e); }},
        {"open the material page", [=] { showResourcePage(*e, 0); }, "the material page",
         [=] { return materialPage(*e) ? QString() : QStringLiteral("another page"); }},
        {"press the toolbar's subtitle button", [=] { click(e->toolbar()->subtitleButton()); }, "the subtitle dialog",
         [=] { return qobject_cast<SubtitleDialog*>(e->topDialog()) ? QString() : QStringLiteral("no subtitle dialog"); }},
        {"press Create", [=] { click(qobject_cast<SubtitleDialog*>(e->topDialog())->createButton()); },
         "the template in the grid", [=] {
             return otherMaterial(*e, known) < 0 ? QStringLiteral("no template") : QString();
         }},
        {"drag the template to the text track's start",
         [=] { dropMaterialAt(*e, otherMaterial(*e, known), firstTrack(*e, EditTrackType::text), 0); },
         "a text from 0 on the text track", [=] {
             const auto texts = slicesOf(*e, EditTrackType::text);
             return texts.size() == 1 && texts[0]->start() == 0 ? QString() : timelineText(*e);
         }},
    });
    // Everything below reads the edited project, so the test ends here if an edit failed.
    ASSERT_TRUE(runJourney("first start and edits", steps));

    const QString folder = home.file("home/films");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::int64_t length = e->models().project->duration();
    // The transition step has already checked that there is exactly one.
    const auto transition = e->models().project->transitions.front();
    // In milliseconds of the project: a transition of 1000 ms starting at 2400 has its middle at
    // 2900.
    const std::int64_t middle = transition->start() + transition->duration() / 2;
    // Both lookups ask for the top dialog anew at each call, because it changes from step to step;
    // they give null when another dialog or none is on top.
    auto settings = [e] { return qobject_cast<ExportVideoDialog*>(e->topDialog()); };
    auto progress = [e] { return qobject_cast<ExportProgressDialog*>(e->topDialog()); };

    std::vector<Step> exports;
    // The same four steps are listed for each container. The lambdas copy container and file, as
    // they run only after this loop has ended.
    for (const QString& container : {QStringLiteral(".mp4"), QStringLiteral(".mp3")}) {
        const QString file = folder + "/journey" + container;
        exports.insert(exports.end(), {
            {"press the menu bar's export button", [=] { click(e->home()->menubar()->exportButton()); },
             "the export dialog proposing the project's 1280 x 720",
             [=] {
                 if (!settings()) return QStringLiteral("no export dialog");
                 const VideoSize size = settings()->selectedSize();
                 return size == VideoSize{1280, 720} ? QString() : "the size " + size.text();
             }},
            {"type the name journey, pick the folder and choose " + container,
             [=] {
                 ExportVideoDialog* dialog = settings();
                 QLineEdit* name = nullptr;
                 // The name field is recognised by its text, which equals the name the dialog
                 // currently holds.
                 for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
                     if (field->text() == dialog->name()) name = field;
                 // Selecting the text makes the typed name replace the proposed one instead of
                 // adding to it.
                 name->selectAll();
                 typeText(name, "journey");
                 e->dialogs->folderAnswers.push_back(folder);
                 click(dialog->folderButton());
                 // The drop-down is a class template, which cannot have a Qt meta-object of its
                 // own, so findChildren cannot ask for it and a dynamic_cast picks it out.
                 for (auto* box : dialog->findChildren<QWidget*>()) {
                     auto* menu = dynamic_cast<CoustomDropDownMenu<QString>*>(box);
                     // Drop-downs of the same type with other entries are skipped; only the one
                     // listing the containers is opened.
                     if (!menu || menu->items() != ExportVideoDialog::containerEntries()) continue;
                     click(menu);
                     if (ChoiceList* list = menu->listView())
                         click(list->viewport(), list->rowRect(int(menu->items().indexOf(container))).center());
                 }
             },
             "the name, the folder and the container chosen",
             [=] {
                 // The full path covers the typed name, the answered folder and the chosen
                 // extension in one comparison.
                 const ExportSettings chosen = settings()->settings();
                 return chosen.path == file ? QString() : "the export would write " + chosen.path;
             }},
            {"press Export", [=] { click(buttonLabelled(settings(), S::of(settings()).export_())); },
             "the progress dialog at 100 %",
             [=] {
                 // Polled for up to the 120 s given below, as the export really encodes the
                 // project. A failure is described with the text the dialog shows.
                 ExportProgressDialog* shown = progress();
                 if (!shown) return QStringLiteral("no progress dialog");
                 if (shown->failed()) return "a failed export: " + shown->shownTimeText();
                 return shown->percentText() == "100%" ? QString() : shown->percentText();
             },
             120000},
            {"press Done", [=] { click(buttonLabelled(progress(), S::of(progress()).complete())); },
             "no dialog, the file written", [=] {
                 if (e->topDialog()) return QStringLiteral("a dialog is open");
                 // QFileInfo gives size 0 for a missing file, so this one test covers both a
                 // missing and an empty file.
                 return QFileInfo(file).size() > 0 ? QString() : QStringLiteral("no file");
             }},
        });
    }
    ASSERT_TRUE(runJourney("export", exports));

    const Probed video = probe(folder + "/journey.mp4");
    EXPECT_EQ(video.streams, QStringList({"audio", "video 1280 720"}));
    // The model counts milliseconds, ffprobe seconds: for 4900 ms anything from 4.75 to 5.05 s
    // passes.
    EXPECT_NEAR(video.seconds, length / 1000.0, 0.15);
    const Probed sound = probe(folder + "/journey.mp3");
    EXPECT_EQ(sound.streams, QStringList({"audio"}));
    EXPECT_NEAR(sound.seconds, length / 1000.0, 0.15);

    // The transition's middle shows both halves of the clip at once: red and blue mixed.
    const QString frame = home.file("middle.png");
    // Seeks to the middle, 2900 ms becoming "2.900", and writes a single frame as an image.
    ASSERT_TRUE(runFfmpeg({"-ss", QString::number(middle / 1000.0, 'f', 3), "-i", folder + "/journey.mp4",
                           "-frames:v", "1", frame}));
    // The centre of the 1280 x 720 frame.
    const QColor centre = QImage(frame).pixelColor(640, 360);
    // Red and blue may each lie between 68 and 188 and green may reach 60, so neither pure red
    // (255, 0, 0) nor pure blue passes.
    EXPECT_TRUE(near(centre, QColor(128, 0, 128), 60))
        << describe(centre).toStdString() << " at " << middle << " ms, the transition " << transition->start() << "+"
        << transition->duration();

    // The text shows over the red clip at its time: pixels of another colour than the clip's.
    const QString textFrame = home.file("text.png");
    ASSERT_TRUE(runFfmpeg({"-ss", "1", "-i", folder + "/journey.mp4", "-frames:v", "1", textFrame}));
    const QImage shown(textFrame);
    int other = 0;
    // Every second pixel in both directions is enough: 640 x 360 samples of a full frame. An image
    // that did not load has height 0, leaves the count at 0 and fails the check below.
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            if (!near(shown.pixelColor(x, y), QColor(255, 0, 0), 80)) ++other;
    // The threshold keeps a few stray pixels from passing as text.
    EXPECT_GT(other, 100) << "no text drawn over the clip at 1 s";
    // A prompt shown on closing is answered with its button at index 1.
    ASSERT_TRUE(editor.close(failure, 1)) << failure.toStdString();
}

} // namespace
} // namespace tressel::test
