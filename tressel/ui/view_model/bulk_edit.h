#pragma once
// BulkEdit: many records run as one step. The history runs every group of records under one,
// so the thousands of records that build an opened project, or a clear, stay linear.
//
// Each record that adds an item sorts the engine scene by z, and each one that adds or moves a
// slice measures the project's length again; over thousands of records that is quadratic. While
// a BulkEdit lives on a thread, scene sorts and length updates asked for on that thread are
// noted instead and done once, when the outermost BulkEdit ends. Nothing else is deferred: the
// records' own changes happen at once, so the model reads the same at the end as without it.
// No record reads the project's length, and nothing in between relies on the scene's order: the
// preview draws the scene as it is and is asked to redraw after the step.
//
// Per thread (every thread has its own project and scene). Not copyable; nest freely.
#include <memory>
#include <vector>

namespace quelm {
class GsScene;
}

namespace tressel {

class EditProject;

class BulkEdit {
public:
    BulkEdit();
    ~BulkEdit();
    BulkEdit(const BulkEdit&) = delete;
    BulkEdit& operator=(const BulkEdit&) = delete;

    // Whether a BulkEdit lives on the calling thread.
    static bool active();
    // Sorts `scene` now, or once at the end of the bulk step.
    static void sortScene(const std::shared_ptr<quelm::GsScene>& scene);
    // True when the project's length update is noted for the end of the bulk step (the
    // caller then skips it); false outside a bulk step.
    static bool deferDuration(const std::shared_ptr<EditProject>& project);
};

} // namespace tressel
