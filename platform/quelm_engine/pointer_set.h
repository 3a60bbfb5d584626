#pragma once
// PointerSet: a set of object addresses in one flat array (open addressing, linear probing),
// for the membership tests of lists that grow to tens of thousands of objects one by one: a
// scene's items, a track's slices. A node-based hash set allocates every member apart and
// scatters them over the heap, so each test and each insertion of a large set misses the
// cache; here a test reads one or two neighbouring slots and an insertion allocates nothing
// until the array doubles. The null pointer is a member like any other (kept apart from the
// slots, where null marks a free one). Header-only: the engine and the editor both use it.
// Not thread-safe: its owner's lock or thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelm {

template <typename T>
class PointerSet {
public:
    bool contains(const T* p) const {
        if (!p) return _hasNull;
        if (_slots.empty()) return false;
        for (std::size_t i = _home(p);; i = (i + 1) & _mask()) {
            if (_slots[i] == p) return true;
            if (!_slots[i]) return false;
        }
    }

    // True when `p` was not a member yet.
    bool insert(const T* p) {
        if (!p) {
            const bool added = !_hasNull;
            _hasNull = true;
            return added;
        }
        if ((_count + 1) * 2 > _slots.size()) _grow();
        std::size_t i = _home(p);
        for (; _slots[i]; i = (i + 1) & _mask()) {
            if (_slots[i] == p) return false;
        }
        _slots[i] = p;
        ++_count;
        return true;
    }

    // True when `p` was a member.
    bool erase(const T* p) {
        if (!p) {
            const bool removed = _hasNull;
            _hasNull = false;
            return removed;
        }
        if (_slots.empty()) return false;
        std::size_t hole = _home(p);
        for (; _slots[hole] != p; hole = (hole + 1) & _mask()) {
            if (!_slots[hole]) return false;
        }
        // Moves back every later entry of the run that may fill the hole, so that no search
        // stops at a free slot before the entry it looks for.
        for (std::size_t j = (hole + 1) & _mask(); _slots[j]; j = (j + 1) & _mask()) {
            const std::size_t home = _home(_slots[j]);
            const bool homeInside = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (homeInside) continue;
            _slots[hole] = _slots[j];
            hole = j;
        }
        _slots[hole] = nullptr;
        --_count;
        return true;
    }

    void clear() {
        _slots.clear();
        _count = 0;
        _shift = 64;
        _hasNull = false;
    }

    std::size_t size() const { return _count + (_hasNull ? 1 : 0); }

private:
    std::size_t _mask() const { return _slots.size() - 1; }

    // Fibonacci hashing: the top bits of the address times 2^64 / phi.
    std::size_t _home(const T* p) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> _shift);
    }

    void _grow() {
        std::vector<const T*> old;
        old.swap(_slots);
        const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
        _slots.assign(capacity, nullptr);
        _shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --_shift;
        for (const T* p : old) {
            if (!p) continue;
            std::size_t i = _home(p);
            while (_slots[i]) i = (i + 1) & _mask();
            _slots[i] = p;
        }
    }

    std::vector<const T*> _slots; // empty, or a power of two long; null marks a free slot
    std::size_t _count = 0;       // non-null members
    unsigned _shift = 64;         // 64 - log2(capacity)
    bool _hasNull = false;
};

} // namespace quelm
