#include "tressel/ui/view_model/bulk_edit.h"
#include "tressel/ui/view_model/edit_project.h"

#include <QDebug>
#include <algorithm>

#include "quelm/gs_device.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/render/device_lock_wait.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/project_time.h"
#include "tressel/undo/change_stack.h"

namespace tressel {

std::shared_ptr<EditProject> EditProject::create() {
    auto project = std::make_shared<EditProject>(Token{});
    // The history listener comes after the main tracks and before the controller.
    QObject::connect(&ChangeStack::instance(), &ChangeStack::changed, project.get(), [raw = project.get()] {
        raw->updateDuration();
        raw->timelineNotifier.update();
    });
    project->_previewController = std::make_unique<ProjectPreviewController>(project);
    return project;
}

EditProject::EditProject(Token) {
    resetScene(1280, 720);
    for (auto type : {EditTrackType::video, EditTrackType::image, EditTrackType::music, EditTrackType::audio,
                      EditTrackType::text}) {
        typeTracks(type)->push_back(std::make_shared<EditTrack>(true, _gsScene, type));
    }
}

EditProject::~EditProject() = default;

bool EditProject::isCanvasSize(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxCanvasSide && height <= kMaxCanvasSide;
}

bool EditProject::resetScene(std::int64_t width, std::int64_t height) {
    if (!isCanvasSize(width, height)) {
        Logger::loge(QStringLiteral("canvas size refused: %1 x %2").arg(width).arg(height));
        return false;
    }
    _gsScene = std::make_shared<quelm::GsScene>(
        quelm::GsScene::create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
    for (const auto& track : tracks()) track->gsScene = _gsScene;
    if (width > 80) EditTextSlice::maxWidth = double(width);
    emit changed();
    return true;
}

// --- tracks ---------------------------------------------------------------------------------

EditTrackList EditProject::tracks() const {
    EditTrackList all;
    for (const auto* list : {&videoTracks, &imageTracks, &musicTracks, &audioTracks, &textTracks}) {
        all.insert(all.end(), list->begin(), list->end());
    }
    return all;
}

EditTrackList* EditProject::typeTracks(EditTrackType type) {
    switch (type) {
    case EditTrackType::video: return &videoTracks;
    case EditTrackType::image: return &imageTracks;
    case EditTrackType::music: return &musicTracks;
    case EditTrackType::audio: return &audioTracks;
    case EditTrackType::text: return &textTracks;
    default: return nullptr;
    }
}

EditTrackList EditProject::getTypeTracks(EditTrackType type) const {
    auto* list = const_cast<EditProject*>(this)->typeTracks(type);
    return list ? *list : EditTrackList{};
}

int EditProject::getTrackCount(EditTrackType type) const {
    switch (type) {
    case EditTrackType::image: return static_cast<int>(imageTracks.size());
    case EditTrackType::music: return static_cast<int>(musicTracks.size());
    case EditTrackType::audio: return static_cast<int>(audioTracks.size());
    case EditTrackType::text: return static_cast<int>(textTracks.size());
    default: return static_cast<int>(videoTracks.size());
    }
}

bool EditProject::isFolded(EditTrackType type) const {
    const auto list = getTypeTracks(type);
    return std::any_of(list.begin(), list.end(), [](const EditTrackPtr& t) { return t->folded; });
}

void EditProject::setFolded(EditTrackType type, bool folded) {
    auto* list = typeTracks(type);
    if (!list) return;
    for (const auto& track : *list) {
        if (track->isMain) continue;
        track->folded = folded;
        if (!folded) continue;
        for (const auto& slice : track->slices) slice->setSelected(false);
    }
}

bool EditProject::isEmpty() const {
    const auto all = tracks();
    return std::all_of(all.begin(), all.end(), [](const EditTrackPtr& t) { return t->slices.empty(); });
}

// --- slices and transitions -----------------------------------------------------------------

std::vector<EditSlicePtr> EditProject::allSlices() const {
    std::vector<EditSlicePtr> all;
    for (const auto& track : tracks()) all.insert(all.end(), track->slices.begin(), track->slices.end());
    return all;
}

EditTrackPtr EditProject::getSliceTrack(const EditSlice* slice) const {
    if (!slice) return nullptr;
    for (const auto& track : tracks()) {
        if (track->contains(slice)) return track;
    }
    return nullptr;
}

EditSlicePtr EditProject::findSliceByGsItem(const quelm::GsItem& item) const {
    for (const auto& slice : allSlices()) {
        if (slice->gsItem() && slice->gsItem()->address() == item.address()) return slice;
    }
    return nullptr;
}

std::vector<EditSlicePtr> EditProject::selectedSlices() const {
    std::vector<EditSlicePtr> selected;
    for (const auto& slice : allSlices()) {
        if (slice->selected()) selected.push_back(slice);
    }
    return selected;
}

void EditProject::unSelectedAll() {
    for (const auto& slice : allSlices()) {
        if (slice->selected()) slice->setSelected(false);
    }
}

EditSlicePtr EditProject::getCurrentSlice() const {
    EditSlicePtr found;
    for (const auto& track : tracks()) {
        if (track->folded) continue;
        for (const auto& slice : track->slices) {
            if (!slice->selected()) continue;
            if (slice->start() < _previewPts && _previewPts < slice->start() + slice->duration()) {
                if (found) return nullptr;
                found = slice;
            }
        }
    }
    return found;
}

// Every listed transition is held by its live neighbours, and a slice holds only listed ones
// (apart from one made for an edit still being built, not listed yet). So a visual slice that
// holds no transition at an edge has none there, and the one it holds is the answer once the
// list has it; only otherwise is the list searched. Edits that push a whole row look their
// slices' transitions up one by one, which must not cost a search of all transitions each.
EditTransitionSlicePtr EditProject::getTransitionByLeftSlice(const EditSlicePtr& slice) const {
    if (!slice) return nullptr;
    if (const auto* graphics = dynamic_cast<const EditGraphicsSlice*>(slice.get())) {
        const auto& held = graphics->rightTransition();
        if (!held) return nullptr;
        if (held->leftSlice() == slice && containsTransition(held.get())) return held;
    }
    for (const auto& transition : transitions) {
        if (transition->leftSlice() == slice) return transition;
    }
    return nullptr;
}

EditTransitionSlicePtr EditProject::getTransitionByRightSlice(const EditSlicePtr& slice) const {
    if (!slice) return nullptr;
    if (const auto* graphics = dynamic_cast<const EditGraphicsSlice*>(slice.get())) {
        const auto& held = graphics->leftTransition();
        if (!held) return nullptr;
        if (held->rightSlice() == slice && containsTransition(held.get())) return held;
    }
    for (const auto& transition : transitions) {
        if (transition->rightSlice() == slice) return transition;
    }
    return nullptr;
}

bool EditProject::containsTransition(const EditTransitionSlice* transition) const {
    return _transitionMembers.contains(transitions, transition);
}

void EditProject::addTransitionItem(const EditTransitionSlicePtr& transition, int index) {
    if (!transition) return;
    // A slice holds only transitions of this list: undoing a replacement or an attach must
    // give the edge back to the transition that returns.
    transition->linkNeighbours();
    if (!_transitionMembers.admit(transitions, transition.get())) return;
    const auto at = index < 0 ? transitions.size() : std::min<std::size_t>(static_cast<std::size_t>(index), transitions.size());
    transitions.insert(transitions.begin() + static_cast<std::ptrdiff_t>(at), transition);
    _transitionMembers.noted(transitions);
    if (transition->gsItem() && _gsScene) {
        _gsScene->addItem(*transition->gsItem());
        BulkEdit::sortScene(_gsScene);
    }
}

void EditProject::removeTransitionItem(const EditTransitionSlicePtr& transition) {
    if (!transition) return;
    _transitionMembers.sync(transitions);
    auto it = std::find(transitions.begin(), transitions.end(), transition);
    if (it != transitions.end()) {
        transitions.erase(it);
        _transitionMembers.removed(transitions, transition.get());
    }
    if (transition->gsItem() && _gsScene) _gsScene->removeItem(*transition->gsItem());
    transition->updateGraphicsVisible(-1);
    transition->releaseNeighbours();
}

// --- play position and time -----------------------------------------------------------------

void EditProject::setPreviewPts(std::int64_t value) {
    _previewPts = value;
    timelineNotifier.update();
    emit changed();
    _startPreviewPass(value);
}

void EditProject::_startPreviewPass(std::int64_t value) {
    if (_previewRunning) return; // the running pass looks at the position again when it ends
    _previewRunning = true;
    _runPreviewPasses(value);
}

QCoro::Task<> EditProject::_runPreviewPasses(std::int64_t value) {
    auto self = shared_from_this();
    // Whatever happens below, the guard is lifted: a stuck guard would freeze the preview.
    struct Guard {
        EditProject* project;
        ~Guard() { project->_previewRunning = false; }
    } guard{this};

    for (;;) {
        // The pass keeps what it updates alive, whatever edits run while it waits.
        const auto pending = transitions;
        const auto slices = allSlices();
        std::vector<QCoro::Task<>> futures;
        futures.reserve(pending.size() + slices.size());
        try {
            for (const auto& transition : pending) futures.push_back(transition->readFrame(value));
            for (const auto& slice : slices) futures.push_back(slice->updateFrame(value));
        } catch (const std::exception& e) {
            qWarning() << "preview frame update failed:" << e.what();
        }
        for (auto& future : futures) {
            try {
                co_await std::move(future);
            } catch (const std::exception& e) {
                qWarning() << "preview frame update failed:" << e.what();
            } catch (...) {
                qWarning() << "preview frame update failed";
            }
        }

        try {
            // A render pass may hold the lock for a while: the wait for it then leaves this
            // thread's event loop running, and positions set meanwhile are picked up below.
            auto entering = enterDeviceLock();
            co_await entering;
            struct Leave {
                ~Leave() {
                    try {
                        quelm::GsDevice::leaveContext();
                    } catch (const std::exception& e) {
                        qWarning() << "preview visibility pass failed:" << e.what();
                    }
                }
            } leave;
            try {
                for (const auto& transition : pending) transition->updateGraphicsVisible(value);
                for (const auto& slice : slices) slice->updateGraphicsVisible(value);
            } catch (...) {
                // A failed visibility update is dropped; the lock is released below.
            }
        } catch (const std::exception& e) {
            qWarning() << "preview visibility pass failed:" << e.what();
        }

        if (_previewPts == value) break;
        value = _previewPts; // positions set meanwhile collapse into one pass for the newest
    }
}

void EditProject::updateDuration() {
    if (BulkEdit::deferDuration(shared_from_this())) return;
    std::int64_t end = 0;
    for (const auto& track : tracks()) {
        for (const auto& slice : track->slices) end = std::max(end, slice->start() + slice->duration());
    }
    _duration = end;
    if (_previewPts > _duration) setPreviewPts(lastFramePts(_duration));
}

void EditProject::nextFrame() { setPreviewPts(nextFramePts(_previewPts, _duration)); }

void EditProject::previousFrame() { setPreviewPts(previousFramePts(_previewPts)); }

QString EditProject::formatDuration(std::int64_t frames) { return formatFrames(frames); }

} // namespace tressel
