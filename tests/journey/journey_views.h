#pragma once
// What a user looks at and points at in the main window, in the window's own terms: the rows of
// the timeline and the time under a point, the material grid's cells, the preview's pixels and
// time code; plus the steps of a first start that later journeys begin with.
#include <QColor>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "journey_support.h"
#include "tressel/ui/view_model/edit_track.h"
#include "tressel/ui/view_model/edit_track_type.h"

namespace tressel {
class EditSlice;
class ResourceMaterialPage;
} // namespace tressel

namespace tressel::test {

// The first track of `type`.
EditTrackPtr firstTrack(JourneyEditor& editor, EditTrackType type);
// The slices of the first track of `type`, by start.
std::vector<std::shared_ptr<EditSlice>> slicesOf(JourneyEditor& editor, EditTrackType type);
// The timeline view point of time `t` on the middle of `track`'s row.
QPoint timelinePoint(JourneyEditor& editor, const EditTrackPtr& track, std::int64_t t);

// The material page while the browser shows it, null otherwise.
ResourceMaterialPage* materialPage(JourneyEditor& editor);
// The grid's first cell whose material is none of the files `known` (a subtitle template has no
// file); -1 when there is none.
int otherMaterial(JourneyEditor& editor, const QStringList& known);
// The material page's import button.
QWidget* importButton(JourneyEditor& editor);
// The cell of the material of `path` in the grid: its centre in the grid's viewport, (-1, -1)
// while the grid does not show it.
QPoint materialCell(JourneyEditor& editor, const QString& path);
// Drags the material of `path` from the grid and drops it so that its picture's top-left lands
// at time `t` with the slice's row under it, as a person aims the drag. False when the drop did
// not happen.
bool dropMaterial(JourneyEditor& editor, const QString& path, const EditTrackPtr& track, std::int64_t t);
// The same for the material of the grid's cell `index`.
bool dropMaterialAt(JourneyEditor& editor, int index, const EditTrackPtr& track, std::int64_t t);

// The preview picture's pixel at the fraction (fx, fy) of the canvas shown.
QColor previewPixel(JourneyEditor& editor, double fx = 0.5, double fy = 0.5);
// The preview picture's point over the scene point `scene`.
QPoint previewPoint(JourneyEditor& editor, QPointF scene);
// The play position's time code under the preview.
QString shownTimeCode(JourneyEditor& editor);
bool showsPlaying(JourneyEditor& editor);
// Where keys go: the widget with the focus in the window, else the main view.
QWidget* keyTarget(JourneyEditor& editor);

// "" when `slices` start and last as given (pairs of start, duration), else what they do.
QString slicesAre(const std::vector<std::shared_ptr<EditSlice>>& slices,
                  const std::vector<std::pair<std::int64_t, std::int64_t>>& expected);

// The first start up to the media imported together, the clip on the main track, the picture on the image
// track at 5 s and the music on the music track, looked at in the preview, played for two
// seconds and stopped.
std::vector<Step> firstStartSteps(JourneyEditor& editor, const JourneyMedia& media);

} // namespace tressel::test

namespace tressel::test {
// The timeline as a user reads it: every row's slices (kind, start, length, source offset, and for
// pictures their place, size, opacity and crop as the media panel shows them) and
// every transition (shader, start, length), one line per row.
QString timelineText(JourneyEditor& editor);
// Shows the resource browser's tab `page` by a click on it; false without the browser.
bool showResourcePage(JourneyEditor& editor, int tabPosition);
} // namespace tressel::test

namespace tressel::test {
// Drags the transition of `cell` from the transition page (shown) and drops it with its drop box
// centred on `joint` of the main track; false when the drop did not happen.
bool dropTransition(JourneyEditor& editor, int cell, std::int64_t joint);
// The Overlap_Cross cell of the transition page.
inline constexpr int kOverlapCross = 9;
inline constexpr int kTransitionTab = 1;

// After the first start: the clip's right edge dragged 56 px to the left, the clip split from the
// toolbar at 3 s (the joint of its red and blue halves), and Overlap_Cross dragged from the
// transition page onto the joint. `beforeEachEdit` runs before each of the three edits.
std::vector<Step> trimSplitAndJoinSteps(JourneyEditor& editor, std::function<void()> beforeEachEdit = {});
} // namespace tressel::test
