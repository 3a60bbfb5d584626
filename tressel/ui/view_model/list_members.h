#pragma once
// ListMembers: constant-time membership of the objects in a public list of shared pointers (a
// track's slices, the project's transitions), so that the thousands of items an opened project
// adds one by one, each tested for being there already, cost linear time.
//
// The list stays a plain member that anything may change. The owner tells the index what its
// own insertions and removals did; a list changed any other way is indexed again when its size
// or its first or last object no longer match what was indexed. One thread, like its owner.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/quelm_engine/pointer_set.h"

namespace tressel {

template <typename T>
class ListMembers {
public:
    using List = std::vector<std::shared_ptr<T>>;

    bool contains(const List& list, const T* object) const { return _synced(list).contains(object); }

    // Before the owner takes an object out of `list`, so that removed() starts from a current index.
    void sync(const List& list) const { _synced(list); }

    // Before the owner puts `object` into `list`: true when it was not there yet (the owner
    // then inserts it and calls noted); false when it is there already.
    bool admit(const List& list, const T* object) { return _synced(list).insert(object); }

    // After the owner took one occurrence of `object` out of `list`.
    void removed(const List& list, const T* object) {
        _synced(list, true);
        for (const auto& o : list) {
            if (o.get() == object) return noted(list); // held twice: still a member
        }
        _set.erase(object);
        noted(list);
    }

    // After the owner changed `list` as it told the index.
    void noted(const List& list) const {
        _size = list.size();
        _front = list.empty() ? nullptr : list.front().get();
        _back = list.empty() ? nullptr : list.back().get();
    }

private:
    // `oneRemoved`: the list is one shorter than indexed because the owner just removed one.
    quelm::PointerSet<T>& _synced(const List& list, bool oneRemoved = false) const {
        const std::size_t expected = oneRemoved ? _size - 1 : _size;
        const bool current =
            expected == list.size() &&
            (oneRemoved || list.empty() || (list.front().get() == _front && list.back().get() == _back));
        if (!current) {
            _set.clear();
            for (const auto& o : list) _set.insert(o.get());
            noted(list);
        }
        return _set;
    }

    mutable quelm::PointerSet<T> _set;
    mutable std::size_t _size = 0;
    mutable const T* _front = nullptr;
    mutable const T* _back = nullptr;
};

} // namespace tressel
