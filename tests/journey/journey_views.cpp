/*
 * Finds places and states in the running editor, turns them into pointer and key gestures, and
 * builds two ready lists of steps from both. Times in milliseconds become pixels through the
 * project's rows and the viewport's zoom and scroll, and fractions of the canvas become pixels of
 * the preview. Widgets, tracks and slices are looked up afresh on each call, because the steps run
 * long after their list is built and the editor changes between them. What cannot be found comes
 * back as null, an empty value or -1, so a step's check can report it and be tried again. Steps
 * within a list depend on their order: each starts from the timeline the one before it left.
 */
#include "journey_views.h"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>

#include "quelm/gs_scene.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/edit_app.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/widget/edit/media_edit_widget.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/preview/player_toolbar.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/ui/widget/resource/material_list.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/ui/widget/resource/resource_widget.h"
#include "tressel/ui/widget/toolbar/toolbar_widget.h"
#include "tressel/ui/widget/resource/transition_list.h"
#include "tressel/ui/widget/resource/resource_transition_page.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget.h"

namespace tressel::test {

EditTrackPtr firstTrack(JourneyEditor& editor, EditTrackType type) {
    const EditTrackList tracks = editor.models().project->getTypeTracks(type);
    return tracks.empty() ? nullptr : tracks.front();
}

// Gives the slices of the first track of the type in the order of their start times, so that index
// 0 is the leftmost one. A track that does not exist gives the same empty list as a track without
// slices.
std::vector<EditSlicePtr> slicesOf(JourneyEditor& editor, EditTrackType type) {
    const EditTrackPtr track = firstTrack(editor, type);
    if (!track) return {};
    // Sorting works on a copy; the project's own order stays as it is.
    std::vector<EditSlicePtr> slices = track->slices;
    std::sort(slices.begin(), slices.end(), [](const auto& a, const auto& b) { return a->start() < b->start(); });
    return slices;
}

QPoint timelinePoint(JourneyEditor& editor, const EditTrackPtr& track, std::int64_t t) {
    const TrackViewportModel& viewport = *editor.models().viewport;
    for (const TimelineRow& row : timelineRows(*editor.models().project, viewport.offsetY())) {
        if (row.track == track)
            return QPoint(int(timeToX(t, viewport.pixelsPerSecond(), viewport.offsetX()) + 0.5), int(row.centre()));
    }
    return {-1, -1};
}

// Null both when the left pane shows something other than the browser and when the browser shows
// another page; the helpers below rely on this one check.
ResourceMaterialPage* materialPage(JourneyEditor& editor) {
    ResourceWidget* browser = editor.resources();
    return browser ? qobject_cast<ResourceMaterialPage*>(browser->page()) : nullptr;
}

// Index of the first material whose path is not in `known`, for finding one whose path the caller
// cannot name beforehand. -1 stands both for no such material and for a page that is not open.
int otherMaterial(JourneyEditor& editor, const QStringList& known) {
    ResourceMaterialPage* page = materialPage(editor);
    if (!page) return -1;
    const auto& materials = page->list()->materials();
    for (int i = 0; i < materials.size(); ++i)
        if (!known.contains(materials[i]->path)) return i;
    return -1;
}

QWidget* importButton(JourneyEditor& editor) {
    ResourceMaterialPage* page = materialPage(editor);
    return page ? page->addButton() : nullptr;
}

// The centre of the material's cell in the coordinates of the list's view, where the drag is
// pressed. Callers recognise a missing material by x below 0. If two materials had the same path,
// the first would be taken.
QPoint materialCell(JourneyEditor& editor, const QString& path) {
    ResourceMaterialPage* page = materialPage(editor);
    if (!page) return {-1, -1};
    const auto& materials = page->list()->materials();
    for (int i = 0; i < materials.size(); ++i) {
        if (materials[i]->path == path) return page->list()->cellRectInView(i).center().toPoint();
    }
    return {-1, -1};
}

// Goes from path to cell centre and from there back to an index, so that the drag itself is
// written once, in dropMaterialAt. False when the material is not in the grid or the drag did not
// end in an accepted drop.
bool dropMaterial(JourneyEditor& editor, const QString& path, const EditTrackPtr& track, std::int64_t t) {
    ResourceMaterialPage* page = materialPage(editor);
    const QPoint cell = materialCell(editor, path);
    if (!page || cell.x() < 0) return false;
    return dropMaterialAt(editor, page->list()->indexAtView(cell), track, t);
}

bool dropMaterialAt(JourneyEditor& editor, int index, const EditTrackPtr& track, std::int64_t t) {
    ResourceMaterialPage* page = materialPage(editor);
    if (!page || index < 0 || index >= page->list()->materials().size()) return false;
    const QPoint from = page->list()->cellRectInView(index).center().toPoint();
    // Where inside the cell the pointer holds it: pressed at the centre, this is half the cell's
    // size.
    const QPoint hotSpot = from - page->list()->cellRectInView(index).topLeft().toPoint();
    // The slice lands on the row a little below the picture's top and starts at its left edge.
    const QPoint row = timelinePoint(editor, track, t);
    // The pointer has to end further right and down than the picture's corner by the hot spot.
    // With a row point of (200, 150) and a hot spot of (40, 30), x is 240, which puts the
    // picture's left edge at 200, the x of time `t`; y is 180 less kDropRowOffset.
    const QPoint to(row.x() + hotSpot.x(), row.y() - int(kDropRowOffset) + hotSpot.y());
    return dragAndDrop(page->list()->viewport(), from, editor.timeline(), to);
}

// The colour shown at a fraction of the canvas: (0, 0) is its top left corner, (0.5, 0.5) its
// centre. It is read from a grab of the picture area, so it is what is drawn there and not what
// the models say. An invalid colour means there was no view, no scene or no such point.
QColor previewPixel(JourneyEditor& editor, double fx, double fy) {
    PreviewWidget* preview = editor.preview();
    const quelm::GsView* view = preview ? preview->gsView() : nullptr;
    const auto& scene = editor.models().project->gsScene();
    if (!view || !scene) return {};
    // The scene's origin is the canvas's centre; the canvas lies in the picture area by an
    // offset and a scale: find them from two points.
    const QPointF a = preview->_viewPos2ScenePos({0, 0});
    const QPointF b = preview->_viewPos2ScenePos({100, 100});
    // Scene units for each view pixel. If view (0, 0) is scene (-960, -540) and view (100, 100) is
    // scene (-760, -340), both scales are 2.
    const double scaleX = (b.x() - a.x()) / 100;
    const double scaleY = (b.y() - a.y()) / 100;
    // Both scales are divisors below, so a view that gives no usable mapping ends here.
    if (scaleX <= 0 || scaleY <= 0) return {};
    const QSizeF canvas = scene->size();
    // Fraction to scene, then scene to view. With a canvas of 1920 x 1080, the scale of 2 above
    // and fx = fy = 0.5, the scene point is (0, 0) and the view point (960 / 2, 540 / 2) = (480,
    // 270).
    const QPointF inView(((fx - 0.5) * canvas.width() - a.x()) / scaleX, ((fy - 0.5) * canvas.height() - a.y()) / scaleY);
    const QImage shot = preview->pictureArea()->grab().toImage();
    const QPoint p = inView.toPoint();
    if (!shot.rect().contains(p)) return {};
    return shot.pixelColor(p);
}

// The reverse of _viewPos2ScenePos, solved from two sample points as in previewPixel, for gestures
// on the preview. With a = (-960, -540) and a scale of 2, scene (100, -40) lies at view (530,
// 250). Gives (-1, -1) when there is no view or no usable scale.
QPoint previewPoint(JourneyEditor& editor, QPointF scene) {
    PreviewWidget* preview = editor.preview();
    if (!preview || !preview->gsView()) return {-1, -1};
    const QPointF a = preview->_viewPos2ScenePos({0, 0});
    const QPointF b = preview->_viewPos2ScenePos({100, 100});
    const double scaleX = (b.x() - a.x()) / 100;
    const double scaleY = (b.y() - a.y()) / 100;
    if (scaleX <= 0 || scaleY <= 0) return {-1, -1};
    return QPointF((scene.x() - a.x()) / scaleX, (scene.y() - a.y()) / scaleY).toPoint();
}

QString shownTimeCode(JourneyEditor& editor) {
    return editor.preview() ? editor.preview()->toolbar()->ptsText() : QString();
}

// Judged by the button the user sees: the toolbar offers pause while it plays.
bool showsPlaying(JourneyEditor& editor) { return editor.preview() && editor.preview()->toolbar()->showsPause(); }

// Keys go to the widget that holds the window's focus, as real ones would. QWidget::focusWidget
// remembers it even while the window is not the active one; with no focused child the editor
// widget takes the key.
QWidget* keyTarget(JourneyEditor& editor) {
    QWidget* focus = editor.window() ? editor.window()->focusWidget() : nullptr;
    return focus ? focus : static_cast<QWidget*>(editor.app());
}

// A check in the form Step::sees wants: empty when the slices match `expected`, pair by pair as
// start and duration, else the slices that are there. One slice of six seconds at 0 reads "slices
// 0+6000". Pass the slices sorted, since they are compared by position.
QString slicesAre(const std::vector<EditSlicePtr>& slices,
                  const std::vector<std::pair<std::int64_t, std::int64_t>>& expected) {
    bool same = slices.size() == expected.size();
    QStringList shown;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        shown << QStringLiteral("%1+%2").arg(slices[i]->start()).arg(slices[i]->duration());
        // `same` is tested first because expected[i] exists for certain only when the counts
        // agree. The loop goes on after a mismatch so that the message lists all the slices.
        if (same && (slices[i]->start() != expected[i].first || slices[i]->duration() != expected[i].second))
            same = false;
    }
    return same ? QString() : "slices " + (shown.isEmpty() ? QStringLiteral("none") : shown.join(", "));
}

namespace {

// Whether the time code reads at least `ms` (HH:MM:SS,FF at 30 frames a second).
std::int64_t timeCodeMs(const QString& code) {
    // The result is the time itself in milliseconds: "00:00:02,15" gives 2000 + 15 * 1000 / 30 =
    // 2500. Text of another form gives -1, which is below any time a step waits for, so it counts
    // as not there yet.
    const auto m = QRegularExpression("^(\\d+):(\\d+):(\\d+),(\\d+)$").match(code);
    if (!m.hasMatch()) return -1;
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000 +
           m.captured(4).toLongLong() * 1000 / 30;
}

// One character from the CJK Unified Ideographs block is enough, so a label that mixes Chinese
// with Latin letters or digits passes.
bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
}

} // namespace

std::vector<Step> firstStartSteps(JourneyEditor& editor, const JourneyMedia& media) {
    // The steps keep this pointer, so the editor must outlive the list. The media paths are copied
    // into the steps and need not.
    auto* e = &editor;
    const JourneyMedia m = media;
    return {
        {"start the editor for the first time", {}, "a Chinese interface over an empty project",
         [e] {
             ResourceWidget* browser = e->resources();
             if (!browser) return QStringLiteral("no resource browser");
             const QString tab = browser->_getIndexTableText(ResourcePageIndex::material);
             if (!hasChinese(tab)) return "the material tab reads " + tab;
             if (!e->models().project->allSlices().empty()) return QStringLiteral("slices in the project");
             return QString();
         }},
        {"press the material page's import button and pick the clip, the clip without sound, the portrait "
         "clip, the picture, the GIF and the music",
         [e, m] {
             // The answer must be queued before the click: a dialog that finds the queue empty
             // counts as cancelled, and nothing would be imported.
             e->dialogs->openAnswers.push_back({m.clip, m.silent, m.portrait, m.picture, m.gif, m.music});
             click(importButton(*e));
         },
         "six materials in the grid",
         [e, m] {
             // Looks for each file by its path, so the order of the cells does not matter and a
             // failure names the first file without one.
             for (const QString& path : {m.clip, m.silent, m.portrait, m.picture, m.gif, m.music})
                 if (materialCell(*e, path).x() < 0) return "no cell for " + path;
             return QString();
         }},
        {"drag the clip to the main track's start",
         [e, m] { dropMaterial(*e, m.clip, firstTrack(*e, EditTrackType::video), 0); },
         "the clip's six seconds at 0 on the main track",
         [e] { return slicesAre(slicesOf(*e, EditTrackType::video), {{0, 6000}}); }},
        {"drag the picture to the image track at 5 s",
         [e, m] { dropMaterial(*e, m.picture, firstTrack(*e, EditTrackType::image), 5000); },
         "the picture from 5 s on the image track",
         [e] {
             // Only the start is fixed here; how long a dropped picture lasts is left open.
             // slicesAre is reached only after a mismatch, to word what is there, so the -1 is
             // never a length to meet.
             const auto slices = slicesOf(*e, EditTrackType::image);
             if (slices.size() != 1 || slices[0]->start() != 5000) return slicesAre(slices, {{5000, -1}});
             return QString();
         }},
        {"drag the music to the music track's start",
         [e, m] { dropMaterial(*e, m.music, firstTrack(*e, EditTrackType::music), 0); },
         "the music's four seconds at 0 on the music track",
         [e] {
             // MP3 sound is stored in whole frames, so its length is rarely exact: 3900 to 4100 ms
             // passes. Outside that range slicesAre cannot match {0, 4000} either and so always
             // gives a message.
             const auto slices = slicesOf(*e, EditTrackType::music);
             if (slices.size() != 1 || slices[0]->start() != 0 || std::abs(slices[0]->duration() - 4000) > 100)
                 return slicesAre(slices, {{0, 4000}});
             return QString();
         }},
        {"look at the preview at the play position", {}, "the clip's red first half at 00:00:00,00",
         [e] {
             // The picture starts at 5 s, so at 0 the canvas's centre shows the clip alone, and
             // its first three seconds are red.
             const QColor centre = previewPixel(*e);
             if (!near(centre, QColor(255, 0, 0))) return "the canvas's centre is " + describe(centre);
             if (shownTimeCode(*e) != "00:00:00,00") return "the time code reads " + shownTimeCode(*e);
             return QString();
         }},
        {"press Space", [e] { key(keyTarget(*e), Qt::Key_Space); },
         "playback running and the time code past two seconds",
         [e] {
             // Both must hold in the same look: a time past two seconds with the play button
             // showing would mean that playback had already ended.
             if (!showsPlaying(*e)) return QStringLiteral("the play button, not pause");
             const QString code = shownTimeCode(*e);
             if (timeCodeMs(code) < 2000) return "the time code reads " + code;
             return QString();
         }},
        {"press Space again", [e] { key(keyTarget(*e), Qt::Key_Space); },
         "playback stopped where it was, the time code at the play position",
         [e] {
             if (showsPlaying(*e)) return QStringLiteral("still playing");
             const std::int64_t pts = e->models().project->previewPts();
             // The step before waited for two seconds, so a smaller position means that stopping
             // jumped back instead of pausing.
             if (pts < 2000) return QStringLiteral("the play position went back to %1 ms").arg(pts);
             if (shownTimeCode(*e) != _PlayerToolbar::timeCode(pts))
                 return "the time code reads " + shownTimeCode(*e) + " at " + QString::number(pts) + " ms";
             return QString();
         }},
    };
}

} // namespace tressel::test

namespace tressel::test {

// The whole timeline as text, one line for each track and a last one for the transitions, for
// messages and for comparing two states. A slice reads type@start+duration/offset, so
// "0@3000+1500/3000" is a slice of type 0 at 3 s, 1.5 s long, that begins 3 s into its source.
// Slices are sorted by start, so their stored order does not change the text.
QString timelineText(JourneyEditor& editor) {
    const EditProject& project = *editor.models().project;
    QStringList rows;
    for (const EditTrackPtr& track : project.tracks()) {
        QStringList cells;
        std::vector<EditSlicePtr> slices = track->slices;
        std::sort(slices.begin(), slices.end(), [](const auto& a, const auto& b) { return a->start() < b->start(); });
        for (const EditSlicePtr& slice : slices) {
            QString cell = QStringLiteral("%1@%2+%3/%4").arg(int(slice->type())).arg(slice->start()).arg(slice->duration()).arg(slice->offset());
            // The two casts are separate tests, so a slice that is of both kinds gets both parts.
            if (auto text = std::dynamic_pointer_cast<EditTextSlice>(slice))
                cell += QStringLiteral("\"%1\"%2").arg(text->contextText, text->bold ? QStringLiteral(" bold") : QString());
            // Where a picture lies on the canvas, as the media panel shows it.
            if (auto graphics = std::dynamic_pointer_cast<EditGraphicsSlice>(slice)) {
                const MediaShown shown = MediaShown::of(*graphics);
                const CropRect& crop = graphics->cropRect();
                cell += QStringLiteral("(%1,%2 %3x%4 opacity %5 crop %6,%7,%8,%9)")
                            .arg(shown[MediaField::x]).arg(shown[MediaField::y]).arg(shown[MediaField::width]).arg(shown[MediaField::height])
                            .arg(shown[MediaField::translucent]).arg(crop.left).arg(crop.top).arg(crop.right).arg(crop.bottom);
            }
            cells << cell;
        }
        rows << QString::number(int(track->type)) + ": " + cells.join(' ');
    }
    QStringList transitions;
    // Transitions keep the project's order, unlike the slices, and their line is written even when
    // there are none.
    for (const auto& transition : project.transitions)
        transitions << QStringLiteral("%1@%2+%3").arg(transition->shader()).arg(transition->start()).arg(transition->duration());
    rows << "transitions: " + transitions.join(' ');
    return rows.join('\n');
}

// True says only that the tab was clicked. Whether the page has changed is for the step's check to
// see, as the transition step below does.
bool showResourcePage(JourneyEditor& editor, int tabPosition) {
    ResourceWidget* browser = editor.resources();
    if (!browser) return false;
    click(browser->tabColumn(), ResourceWidget::tabRect(tabPosition).center());
    return true;
}

} // namespace tressel::test

namespace tressel::test {

// Drags the transition in the list's cell `cell` onto the main track so that its drop box is
// centred on the time `joint`. The transition page must already be open, otherwise nothing is
// dragged and the result is false.
bool dropTransition(JourneyEditor& editor, int cell, std::int64_t joint) {
    auto* page = editor.resources() ? qobject_cast<ResourceTransitionPage*>(editor.resources()->page()) : nullptr;
    if (!page) return false;
    TransitionList* list = page->list();
    const QRectF rect = list->cellRectInView(cell);
    const QPoint from = rect.center().toPoint();
    const QPoint hotSpot = from - rect.topLeft().toPoint();
    // The drop box (two seconds wide, below the picture's top) centred on the joint.
    const QPoint at = timelinePoint(editor, firstTrack(editor, EditTrackType::video), joint);
    // Half the box's width in pixels at the present zoom. At 50 pixels a second a box of two
    // seconds is 100 wide, so with the joint at x = 300 its left edge belongs at 250.
    const double boxHalf = kDropBoxSeconds / 2 * editor.models().viewport->pixelsPerSecond();
    const QPoint topLeft(int(at.x() - boxHalf), int(at.y() - kDropRowOffset - kDropBoxHeight / 2));
    // The box hangs from the pointer by the hot spot, so the pointer goes that much right of and
    // below the box's corner.
    return dragAndDrop(list->viewport(), from, editor.timeline(), topLeft + hotSpot);
}

// Needs a main track that holds only the six-second clip at 0, as its first check shows.
// `beforeEachEdit` runs just before the trim, the split and the transition drop, but not before
// the click or the change of page, which leave the slices alone; it may be empty.
std::vector<Step> trimSplitAndJoinSteps(JourneyEditor& editor, std::function<void()> beforeEachEdit) {
    auto* e = &editor;
    auto remember = [beforeEachEdit] {
        if (beforeEachEdit) beforeEachEdit();
    };
    // The length the trim really gave, written by the first step's check and read by the split's:
    // 3760 after the trim means halves of 3000 and 760. It is shared because the steps hold copies
    // of their functions and run after this function has returned.
    auto trimmed = std::make_shared<std::int64_t>(0);
    const auto mainTrack = [e] { return firstTrack(*e, EditTrackType::video); };
    return {
        {"drag the clip's right edge 56 px to the left",
         [=] {
             remember();
             // Pressed 3 px inside the clip's end, so that the pointer takes hold of the clip's
             // own edge and not of what lies beyond it.
             const QPoint edge = timelinePoint(*e, mainTrack(), 6000) - QPoint(3, 0);
             drag(e->timeline(), edge, edge - QPoint(56, 0));
         },
         "the clip shorter by the drag, still from 0",
         [=] {
             const auto slices = slicesOf(*e, EditTrackType::video);
             // Accepts 3500 to 4000 ms, that is 56 px worth 2 to 2.5 seconds. The lower bound also
             // keeps the clip well past 3 s, where the next steps click and split it, leaving a
             // second half of at least 500 ms.
             if (slices.size() != 1 || slices[0]->start() != 0 || slices[0]->duration() > 6000 - 2000 ||
                 slices[0]->duration() < 3500)
                 return slicesAre(slices, {{0, 6000 - px2time(56, e->models().viewport->pixelsPerSecond())}});
             *trimmed = slices[0]->duration();
             return QString();
         }},
        {"click the clip at 3 s", [=] { click(e->timeline(), timelinePoint(*e, mainTrack(), 3000)); },
         "the play position at 3 s and the clip selected",
         [=] {
             // The split button is given neither a time nor a slice, so the play position and the
             // selection must both be right before the next step presses it.
             const auto slices = slicesOf(*e, EditTrackType::video);
             if (e->models().project->previewPts() != 3000)
                 return QStringLiteral("the play position at %1 ms").arg(e->models().project->previewPts());
             if (slices.empty() || !slices[0]->selected()) return QStringLiteral("the clip not selected");
             return QString();
         }},
        {"press the toolbar's split button",
         [=] {
             remember();
             click(e->toolbar()->splitButton());
         },
         "the clip in two at 3 s",
         [=] { return slicesAre(slicesOf(*e, EditTrackType::video), {{0, 3000}, {3000, *trimmed - 3000}}); }},
        {"open the transition page", [=] { showResourcePage(*e, kTransitionTab); }, "the transition grid",
         [=] {
             ResourceWidget* browser = e->resources();
             if (!browser || !qobject_cast<ResourceTransitionPage*>(browser->page()))
                 return QStringLiteral("another page");
             return QString();
         }},
        {"drag Overlap_Cross onto the joint",
         [=] {
             remember();
             dropTransition(*e, kOverlapCross, 3000);
         },
         "one cross transition joining the two halves",
         [=] {
             const auto& transitions = e->models().project->transitions;
             if (transitions.size() != 1) return QStringLiteral("%1 transitions").arg(transitions.size());
             const auto slices = slicesOf(*e, EditTrackType::video);
             // The transition must be the same object seen from the left half and from the right
             // one; one attached to a single slice would not join them. The count is tested first
             // because both halves are indexed here.
             if (slices.size() != 2 || e->models().project->getTransitionByLeftSlice(slices[0]) != transitions[0] ||
                 e->models().project->getTransitionByRightSlice(slices[1]) != transitions[0])
                 return "a transition not on the joint: " + timelineText(*e);
             return QString();
         }},
    };
}

} // namespace tressel::test
