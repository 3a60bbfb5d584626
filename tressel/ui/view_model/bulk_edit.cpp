/*
 * Keeps a per-thread nesting count and two lists of noted work. While the count is above zero,
 * sortScene and deferDuration add to the lists without duplicates; the destructor that brings it
 * back to zero sorts the scenes, then updates the project lengths.
 */
#include "tressel/ui/view_model/bulk_edit.h"

#include <QDebug>
#include <algorithm>
#include <exception>

#include "quelm/gs_scene.h"
#include "tressel/ui/view_model/edit_project.h"

namespace tressel {

namespace {

struct Pending {
    int depth = 0;
    std::vector<std::shared_ptr<quelm::GsScene>> scenes;
    std::vector<std::weak_ptr<EditProject>> projects;
};

thread_local Pending pending;

} // namespace

BulkEdit::BulkEdit() { ++pending.depth; }

BulkEdit::~BulkEdit() {
    // With two nested objects, the inner destructor takes the count from 2 to 1 and returns,
    // leaving the lists to the outer one.
    if (--pending.depth > 0) return;
    // Moved to locals first, so a call back into this class during the loops cannot change the
    // vectors being walked.
    auto scenes = std::move(pending.scenes);
    auto projects = std::move(pending.projects);
    pending.scenes.clear();
    pending.projects.clear();
    for (const auto& scene : scenes) {
        try {
            // An exception leaving a destructor would end the program; catching per scene also
            // lets the remaining scenes be sorted.
            scene->sortItem();
        } catch (const std::exception& e) {
            qWarning() << "scene sort after a bulk step failed:" << e.what();
        }
    }
    // Only weak pointers are kept, so a project that died during the step is skipped.
    for (const auto& weak : projects) {
        if (auto project = weak.lock()) project->updateDuration();
    }
}

bool BulkEdit::active() { return pending.depth > 0; }

void BulkEdit::sortScene(const std::shared_ptr<quelm::GsScene>& scene) {
    if (!scene) return;
    if (pending.depth == 0) {
        scene->sortItem();
        return;
    }
    if (std::find(pending.scenes.begin(), pending.scenes.end(), scene) == pending.scenes.end()) {
        pending.scenes.push_back(scene);
    }
}

bool BulkEdit::deferDuration(const std::shared_ptr<EditProject>& project) {
    if (pending.depth == 0 || !project) return false;
    const auto same = [&](const std::weak_ptr<EditProject>& w) { return w.lock() == project; };
    if (std::none_of(pending.projects.begin(), pending.projects.end(), same)) pending.projects.push_back(project);
    return true;
}

} // namespace tressel
