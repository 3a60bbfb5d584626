/*
 * Switches the canvas between two stored pairs of size and fixed flag: execute() writes the new
 * pair and undo() the old one, both through _write().
 */
#include "tressel/undo/canvas_size_change.h"

namespace tressel {

CanvasSizeChange::CanvasSizeChange(EditProjectPtr project, QSize oldSize, bool oldFixed, QSize newSize, bool newFixed)
    : _project(std::move(project)), _oldSize(oldSize), _oldFixed(oldFixed), _newSize(newSize), _newFixed(newFixed) {}

void CanvasSizeChange::execute() { _write(_newSize, _newFixed); }

void CanvasSizeChange::undo() { _write(_oldSize, _oldFixed); }

void CanvasSizeChange::_write(QSize size, bool fixed) {
    const auto& scene = _project->gsScene();
    if (!scene || scene->size().toSize() != size) _project->resetScene(size.width(), size.height());
    // Written even when the scene is kept, since the flag can differ while the size is the same.
    _project->canvasFixed = fixed;
}

} // namespace tressel
