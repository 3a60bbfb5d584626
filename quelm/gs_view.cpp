/*
 * Wraps engine views and keeps, per thread, a list of the live handles so that destroyAll() can
 * release them together. The list stores raw handle pointers, so construction, move and
 * destruction must each keep it in step with the objects' real addresses. Drawing runs the other
 * way: the engine calls drawBridge, which reaches the calling thread's draw function through
 * onDraw.
 */
#include "quelm/gs_view.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "quelm/ffi/gs_view_ffi.h"
#include "quelm/gs_scene.h"
#include "quelm/handle_detail.h"
#include "quelm/quelm_ffi.h"

namespace quelm {

// A thread's activeViews. Handles keep a reference to the list they joined, so a handle that is
// dropped on another thread, or after its thread ended, still leaves the right list safely.
struct GsView::ActiveList {
    // Guards views, because a handle may leave the list from a thread other than the one that owns
    // it.
    std::mutex mutex;
    std::vector<GsView*> views;
};

namespace {

thread_local std::shared_ptr<GsView::ActiveList> threadViews;
// Per thread: a function registered on one thread is not seen by callbacks that arrive on another.
thread_local GsView::DrawFunction drawFunction;

std::shared_ptr<GsView::ActiveList> currentList() {
    // Made on first use, then shared by the thread and each handle that joins.
    if (!threadViews) threadViews = std::make_shared<GsView::ActiveList>();
    return threadViews;
}

void drawBridge(void* view) noexcept {
    try {
        GsView::onDraw(fromEngine(view));
    } catch (...) {
        // Kept for the engine call that triggered the drawing to rethrow; it must not pass through
        // the engine's frames.
        detail::captureCallbackError();
    }
}

} // namespace

GsView GsView::create(std::uint32_t width, std::uint32_t height, std::int64_t output) {
    // Fetched before the view is created, so a missing pointer throws while there is no engine
    // view to release yet.
    SetTextureFunction setTexture = QuelmFFI::setTexturePtr();
    EngineObject view = GsViewFFI::createGsView(width, height, reinterpret_cast<void*>(setTexture), output);
    return GsView(fromEngine(view));
}

GsView::GsView(std::uintptr_t address) : _address(address) { joinList(); }

void GsView::joinList() {
    _list = currentList();
    std::lock_guard lock(_list->mutex);
    _list->views.push_back(this);
}

void GsView::leaveList() noexcept {
    if (!_list) return;
    {
        // The inner scope unlocks before the reset below. That reset may drop the last reference
        // to the list, and the mutex must not be destroyed while locked.
        std::lock_guard lock(_list->mutex);
        auto& views = _list->views;
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    }
    _list.reset();
}

// The list entry is overwritten in place rather than removed and added again, which keeps creation
// order and leaves no pointer to the emptied handle. The handle stays in its original list even
// when moved on another thread.
GsView::GsView(GsView&& other) noexcept : _address(std::exchange(other._address, 0)), _list(std::move(other._list)) {
    if (_list) {
        std::lock_guard lock(_list->mutex);
        std::replace(_list->views.begin(), _list->views.end(), &other, this);
    }
}

GsView& GsView::operator=(GsView&& other) noexcept {
    if (this != &other) {
        detail::releaseInDestructor("a view", [this] { destroy(); });
        // Needed although destroy() leaves the list itself: when the engine release throws,
        // destroy() never gets that far, and the old entry would remain beside the one taken over
        // below.
        leaveList();
        _address = std::exchange(other._address, 0);
        _list = std::move(other._list);
        if (_list) {
            std::lock_guard lock(_list->mutex);
            std::replace(_list->views.begin(), _list->views.end(), &other, this);
        }
    }
    return *this;
}

GsView::~GsView() {
    detail::releaseInDestructor("a view", [this] { destroy(); });
    // Does nothing after a normal destroy(). After a failed release it removes the entry, which
    // would otherwise point to a dead object.
    leaveList();
}

void GsView::destroy() {
    if (_address != 0) {
        GsViewFFI::destroyGsView(toEngine(_address));
        _address = 0;
    }
    // Outside the test, so a handle wrapping address 0, which joined the list on construction,
    // leaves it as well.
    leaveList();
}

void GsView::destroyAll() {
    auto list = currentList();
    std::vector<GsView*> views;
    {
        std::lock_guard lock(list->mutex);
        // Swapping empties the shared list at once, and the engine calls below then run without
        // the lock held.
        views.swap(list->views);
    }
    for (GsView* view : views) {
        // Each handle loses its list and address before its engine view is released, so its later
        // destructor finds nothing to release or leave.
        view->_list.reset();
        std::uintptr_t address = std::exchange(view->_address, 0);
        if (address != 0) GsViewFFI::destroyGsView(toEngine(address));
    }
}

// The pointers are borrowed: each is good only until that handle is moved or destroyed.
std::vector<const GsView*> GsView::activeViews() {
    auto list = currentList();
    std::lock_guard lock(list->mutex);
    return {list->views.begin(), list->views.end()};
}

void GsView::attach() const { GsViewFFI::gsViewAttach(toEngine(_address)); }
void GsView::detach() const { GsViewFFI::gsViewDetach(toEngine(_address)); }
void GsView::present() const { GsViewFFI::gsViewPresent(toEngine(_address)); }

void GsView::setScene(const GsScene* scene) const {
    if (_address == 0) return;
    GsViewFFI::gsViewSetScene(toEngine(_address), scene ? toEngine(scene->address()) : nullptr);
}

std::optional<GsScene> GsView::scene() const {
    EngineObject scene = GsViewFFI::gsViewGetScene(toEngine(_address));
    if (!scene) return std::nullopt;
    return GsScene(fromEngine(scene));
}

void GsView::setSize(double width, double height) const {
    // Zero and negative sizes become 0, as converting a negative to unsigned would give a huge
    // size. Halves round up: 1279.5 gives 1280, 0.4 gives 0.
    auto round = [](double v) { return v <= 0 ? 0u : std::uint32_t(std::lround(v)); };
    GsViewFFI::gsViewSetSize(toEngine(_address), round(width), round(height));
}

QSizeF GsView::size() const {
    std::uint32_t pair[2] = {0, 0};
    GsViewFFI::gsViewGetSize(toEngine(_address), &pair[0], &pair[1]);
    return {double(pair[0]), double(pair[1])};
}

void GsView::setBackgroundColor(double red, double green, double blue) const {
    GsViewFFI::gsViewSetBackground(toEngine(_address), float(red), float(green), float(blue), 1.0f);
}

void GsView::setPreviewPadding(double padding) const {
    GsViewFFI::gsViewSetPreviewPadding(toEngine(_address), float(padding));
}

double GsView::previewScale() const { return GsViewFFI::gsViewGetPreviewScale(toEngine(_address)); }

QPointF GsView::previewOffset() const {
    float pair[2] = {0, 0};
    GsViewFFI::gsViewGetPreviewOffset(toEngine(_address), &pair[0], &pair[1]);
    return {pair[0], pair[1]};
}

void GsView::setUserScale(double scale) const { GsViewFFI::gsViewSetUserScale(toEngine(_address), float(scale)); }
double GsView::clampX() const { return GsViewFFI::gsViewGetClampX(toEngine(_address)); }
void GsView::setClampX(double x) const { GsViewFFI::gsViewSetClampX(toEngine(_address), float(x)); }
double GsView::clampY() const { return GsViewFFI::gsViewGetClampY(toEngine(_address)); }
void GsView::setClampY(double y) const { GsViewFFI::gsViewSetClampY(toEngine(_address), float(y)); }

void GsView::drawScene(std::uint32_t width, std::uint32_t height) const {
    GsViewFFI::gsViewDrawScene(toEngine(_address), width, height);
}

void GsView::setDrawFunction(DrawFunction function) {
    // Chosen before the move below, while the function can still be tested. The engine is told
    // first, so if that call throws the old function stays in place.
    ViewDrawCallback callback = function ? &drawBridge : nullptr;
    GsViewFFI::gsViewSetDrawFunction(callback);
    drawFunction = std::move(function);
}

// The draw function receives the reference along with the address and must release it, usually by
// wrapping it in a GsView.
void GsView::onDraw(std::uintptr_t view) {
    if (drawFunction) {
        drawFunction(view);
        return;
    }
    // Nobody takes over the reference that came with the address: release it here.
    if (view != 0) GsViewFFI::destroyGsView(toEngine(view));
}

std::uintptr_t GsView::drawCallbackAddress() { return reinterpret_cast<std::uintptr_t>(&drawBridge); }

} // namespace quelm
