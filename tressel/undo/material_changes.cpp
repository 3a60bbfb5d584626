/*
 * Adds one material to the resource model or takes it out, with undo putting the list back and
 * telling the listeners.
 */
#include "tressel/undo/material_changes.h"

namespace tressel {

namespace {

void removeFirst(ResourceModel& model, const EditMaterialDataPtr& material) {
    const qsizetype index = model.materials.indexOf(material);
    if (index >= 0) model.materials.removeAt(index);
    // Listeners are told even when the material was not in the list.
    model.notifyListeners();
}

} // namespace

AddMaterialChange::AddMaterialChange(ResourceModelPtr model, EditMaterialDataPtr material)
    : _model(std::move(model)), _material(std::move(material)) {}

void AddMaterialChange::execute() {
    _model->materials.append(_material);
    _model->notifyListeners();
}

void AddMaterialChange::undo() { removeFirst(*_model, _material); }

// The index comes from the list as it stands here; execute() does not take it again.
RemoveMaterialChange::RemoveMaterialChange(ResourceModelPtr model, EditMaterialDataPtr material)
    : _model(std::move(model)), _material(std::move(material)),
      _index(int(_model->materials.indexOf(_material))) {}

void RemoveMaterialChange::execute() { removeFirst(*_model, _material); }

void RemoveMaterialChange::undo() {
    if (_index < 0) return;
    // Clamped to the list's end: index 3 with two materials left inserts at 2.
    _model->materials.insert(std::min<qsizetype>(_index, _model->materials.size()), _material);
    _model->notifyListeners();
}

} // namespace tressel
