// Intrusive reference counting for engine objects. An object's address is what the C interface
// hands out; each address given away and each link between objects holds one reference.
// `tryRetain` lets registries that do not own their entries (the device's attached views,
// filters and raw outputs) take a reference only while the object is still alive.
#pragma once

#include <atomic>
#include <utility>

namespace quelm {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    void retain() { _refs.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    // True when the caller's reference is the only one left (everybody else let go).
    bool isLastReference() const { return _refs.load(std::memory_order_acquire) == 1; }
    bool tryRetain() {
        int n = _refs.load(std::memory_order_relaxed);
        while (n > 0) {
            if (_refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
        }
        return false;
    }

private:
    std::atomic<int> _refs{1};
};

// Owning pointer: holds one reference.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    static Ref adopt(T* p) {
        Ref r;
        r._p = p;
        return r;
    }
    static Ref share(T* p) {
        if (p) p->retain();
        return adopt(p);
    }
    Ref(const Ref& o) : _p(o._p) {
        if (_p) _p->retain();
    }
    Ref(Ref&& o) noexcept : _p(std::exchange(o._p, nullptr)) {}
    Ref& operator=(Ref o) noexcept {
        std::swap(_p, o._p);
        return *this;
    }
    ~Ref() {
        if (_p) _p->release();
    }
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    bool operator==(const Ref& o) const { return _p == o._p; }
    // Gives the reference away (to the C caller).
    T* leak() { return std::exchange(_p, nullptr); }

private:
    T* _p = nullptr;
};

} // namespace quelm
