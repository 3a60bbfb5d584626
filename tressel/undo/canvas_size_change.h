#pragma once
// CanvasSizeChange: gives the project's canvas another size and says whether the user chose
// it, and takes both back on undo. Used by the drops that let the first picture of a project
// size its canvas, as the first record of the drop's own group, so the size comes and goes
// with the slice. A new size makes a new canvas scene (EditProject::resetScene), which is only
// sound while no track holds a slice: the group's order keeps it so, the size being set before
// the slice is added and taken back after the slice has gone. Writing the size the canvas
// already has keeps its scene, so executing the record again changes nothing. UI thread only.
#include <QSize>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/undo/change.h"

namespace tressel {

class CanvasSizeChange : public Change {
public:
    CanvasSizeChange(EditProjectPtr project, QSize oldSize, bool oldFixed, QSize newSize, bool newFixed);
    void execute() override;
    void undo() override;

    QSize oldSize() const { return _oldSize; }
    QSize newSize() const { return _newSize; }

private:
    void _write(QSize size, bool fixed);

    EditProjectPtr _project;
    QSize _oldSize;
    bool _oldFixed;
    QSize _newSize;
    bool _newFixed;
};

} // namespace tressel
