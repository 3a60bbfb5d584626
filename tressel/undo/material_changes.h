#pragma once
// The undo records of the resource model: adding and removing one material. They hold the
// model and the material strongly.
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/undo/change.h"

namespace tressel {

class AddMaterialChange : public Change {
public:
    AddMaterialChange(ResourceModelPtr model, EditMaterialDataPtr material);
    // Appends the material and notifies.
    void execute() override;
    // Removes the first occurrence of the material and notifies.
    void undo() override;

    const EditMaterialDataPtr& material() const { return _material; }

private:
    ResourceModelPtr _model;
    EditMaterialDataPtr _material;
};

class RemoveMaterialChange : public Change {
public:
    // Takes the material's index in the whole list now (-1 when it is not there).
    RemoveMaterialChange(ResourceModelPtr model, EditMaterialDataPtr material);
    // Removes the first occurrence of the material and notifies.
    void execute() override;
    // Inserts the material again at its index and notifies; nothing without an index.
    void undo() override;

    const EditMaterialDataPtr& material() const { return _material; }
    int index() const { return _index; }

private:
    ResourceModelPtr _model;
    EditMaterialDataPtr _material;
    int _index;
};

} // namespace tressel
