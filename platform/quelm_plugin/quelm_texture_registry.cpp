/*
 * Holds the newest frame of each registered texture id and shows it in Qt widgets. The engine's
 * call copies its pixels into a slot's spare image, swaps that to the front and queues a repaint
 * on the application's thread, where the widgets draw the front image. gMutex covers only the id
 * map and counter; a slot has its own locks and is shared by pointer, so one unregistered during a
 * call lives until that call ends. Register an id before building its widget, because only the
 * constructor adds the widget to the slot.
 */
#include "quelm_plugin.h"

#include "quelm_texture_frame.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quelm_plugin {
namespace {

// One texture id: two frame buffers (the engine writes the back one while widgets paint the
// front one) and the widgets that show it.
struct Slot {
    std::mutex writeMutex; // one writer at a time
    std::mutex mutex;      // guards front, back, count, widgets, repaintPending
    QImage front, back;
    uint64_t count = 0;
    bool repaintPending = false;
    std::vector<QPointer<QuelmTextureWidget>> widgets; // touched on the user-interface thread only
};

std::mutex gMutex;
std::map<int64_t, std::shared_ptr<Slot>> gSlots;
int64_t gNextId = 1;

std::shared_ptr<Slot> findSlot(int64_t id) {
    std::lock_guard lock(gMutex);
    auto it = gSlots.find(id);
    return it == gSlots.end() ? nullptr : it->second;
}

void repaint(int64_t id) {
    std::shared_ptr<Slot> slot = findSlot(id);
    if (!slot) return;
    // The list is copied so that update() runs without the slot's mutex, which paintEvent takes as
    // well.
    std::vector<QPointer<QuelmTextureWidget>> widgets;
    {
        std::lock_guard lock(slot->mutex);
        slot->repaintPending = false;
        widgets = slot->widgets;
    }
    for (auto& w : widgets)
        if (w) w->update();
}

} // namespace

int64_t registerTexture() {
    std::lock_guard lock(gMutex);
    const int64_t id = gNextId++;
    gSlots.emplace(id, std::make_shared<Slot>());
    return id;
}

// Ids start at 1, so 0 can mean no texture; the engine's output pointer carries this value back.
int64_t outputHandle(int64_t id) { return findSlot(id) ? id : 0; }

bool unregisterTexture(int64_t id) {
    std::lock_guard lock(gMutex);
    return gSlots.erase(id) > 0;
}

QImage latestFrame(int64_t id) {
    std::shared_ptr<Slot> slot = findSlot(id);
    if (!slot) return {};
    std::lock_guard lock(slot->mutex);
    // A deep copy, so the caller shares no pixel data with a buffer that will be written again.
    return slot->front.copy();
}

uint64_t frameCount(int64_t id) {
    std::shared_ptr<Slot> slot = findSlot(id);
    if (!slot) return 0;
    std::lock_guard lock(slot->mutex);
    return slot->count;
}

QuelmTextureWidget::QuelmTextureWidget(int64_t id, QWidget* parent) : QWidget(parent), _id(id) {
    // Qt no longer clears the background, so paintEvent has to paint the whole rect, with the
    // frame or with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (std::shared_ptr<Slot> slot = findSlot(id)) {
        std::lock_guard lock(slot->mutex);
        slot->widgets.emplace_back(this);
    }
}

QuelmTextureWidget::~QuelmTextureWidget() {
    if (std::shared_ptr<Slot> slot = findSlot(_id)) {
        std::lock_guard lock(slot->mutex);
        std::erase_if(slot->widgets, [this](const QPointer<QuelmTextureWidget>& w) { return !w || w == this; });
    }
}

void QuelmTextureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    std::shared_ptr<Slot> slot = findSlot(_id);
    if (slot) {
        std::lock_guard lock(slot->mutex);
        if (!slot->front.isNull()) {
            painter.drawImage(rect(), slot->front);
            return;
        }
    }
    painter.fillRect(rect(), Qt::black);
}

} // namespace quelm_plugin

extern "C" void QuelmPluginCApiSetTexture(void* output, void* frame) {
    using namespace quelm_plugin;
    const auto* f = static_cast<const QuelmTextureFrame*>(frame);
    // Rows may be padded but not short: a width of 100 needs a stride of at least 400.
    if (!f || !f->pixels || f->width == 0 || f->height == 0 || f->stride < f->width * 4) return;
    const int64_t id = reinterpret_cast<intptr_t>(output);
    std::shared_ptr<Slot> slot = findSlot(id);
    if (!slot) return; // unknown or unregistered texture
    std::lock_guard writer(slot->writeMutex);
    QImage back;
    {
        // Taking the spare image out of the slot lets the pixel copy run without this mutex, so
        // painting does not wait for it.
        std::lock_guard lock(slot->mutex);
        back.swap(slot->back);
    }
    const int w = static_cast<int>(f->width), h = static_cast<int>(f->height);
    if (back.width() != w || back.height() != h || back.format() != QImage::Format_RGBA8888) {
        back = QImage(w, h, QImage::Format_RGBA8888);
    }
    for (int y = 0; y < h; ++y) {
        std::memcpy(back.scanLine(y), f->pixels + static_cast<size_t>(y) * f->stride, static_cast<size_t>(w) * 4);
    }
    bool schedule = false;
    {
        std::lock_guard lock(slot->mutex);
        slot->back.swap(slot->front);
        slot->front.swap(back);
        ++slot->count;
        // Three frames arriving before the queued repaint runs cause one repaint, since the flag
        // stays set until repaint() clears it.
        schedule = !slot->repaintPending && !slot->widgets.empty();
        if (schedule) slot->repaintPending = true;
    }
    if (schedule && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [id] { repaint(id); }, Qt::QueuedConnection);
    }
}
