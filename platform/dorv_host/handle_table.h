#pragma once
// HandleTable: the host's objects of one kind by their 64-bit handle.
//
// Handles come from one process-wide counter, so no two objects of any kind share a handle and
// 0 is never given out. Objects are held by shared_ptr: a call that is working on an object
// keeps it alive even when the object's destroy call arrives meanwhile.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/dorv_host/dorv_host.h"

namespace dorv {

inline int64_t nextHandle() {
    static std::atomic<int64_t> counter{0};
    return ++counter;
}

template <typename T>
class HandleTable {
public:
    explicit HandleTable(const char* kind) : _kind(kind) {}

    int64_t add(std::shared_ptr<T> object) {
        const int64_t handle = nextHandle();
        std::lock_guard lock(_mutex);
        _objects.emplace(handle, std::move(object));
        return handle;
    }

    // The object for `handle`; throws HostError when there is none.
    std::shared_ptr<T> get(int64_t handle) const {
        auto object = find(handle);
        if (!object) throw HostError(QStringLiteral("no %1 with handle %2").arg(QLatin1String(_kind)).arg(handle));
        return object;
    }

    std::shared_ptr<T> find(int64_t handle) const {
        std::lock_guard lock(_mutex);
        auto it = _objects.find(handle);
        return it == _objects.end() ? nullptr : it->second;
    }

    // Removes and returns the object (null when there was none).
    std::shared_ptr<T> take(int64_t handle) {
        std::lock_guard lock(_mutex);
        auto it = _objects.find(handle);
        if (it == _objects.end()) return nullptr;
        auto object = std::move(it->second);
        _objects.erase(it);
        return object;
    }

    std::vector<std::shared_ptr<T>> takeAll() {
        std::lock_guard lock(_mutex);
        std::vector<std::shared_ptr<T>> all;
        for (auto& [handle, object] : _objects) all.push_back(std::move(object));
        _objects.clear();
        return all;
    }

    std::vector<std::pair<int64_t, std::shared_ptr<T>>> snapshot() const {
        std::lock_guard lock(_mutex);
        return {_objects.begin(), _objects.end()};
    }

private:
    const char* _kind;
    mutable std::mutex _mutex;
    std::unordered_map<int64_t, std::shared_ptr<T>> _objects;
};

} // namespace dorv
