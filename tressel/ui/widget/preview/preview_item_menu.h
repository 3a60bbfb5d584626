#pragma once
// The item menu of the preview canvas: Edit, Up Level, Down Level and Delete for the slice
// under a secondary release. The entries work only while the slice is selected when the menu
// opens; otherwise all four show grey and do nothing. An entry chosen after its slice left the
// project (undone, deleted elsewhere) does nothing either. The menu is a pop-up that deletes
// itself when it closes; dismissing it changes nothing. UI thread only.
#include <QPoint>

#include "tressel/ui/view_model/edit_project.h"

class QMenu;
class QWidget;

namespace tressel {

class TrackViewportModel;

// Opens the menu of `slice` at `globalPos`, owned by `parent`, and returns it.
QMenu* _showContextMenu(QWidget* parent, const EditProjectPtr& project, TrackViewportModel* viewport,
                        const EditSlicePtr& slice, QPoint globalPos);

} // namespace tressel
