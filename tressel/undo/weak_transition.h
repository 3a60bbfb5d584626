#pragma once
// WeakTransition: a transition's two neighbours as weak references, so that a record of a
// neighbour change keeps no slice alive. A neighbour that died reads as none.
#include <memory>

#include "tressel/ui/view_model/edit_slice.h"

namespace tressel {

struct WeakTransition {
    WeakTransition() = default;
    WeakTransition(const EditSlicePtr& left, const EditSlicePtr& right) : leftSlice(left), rightSlice(right) {}

    std::weak_ptr<EditSlice> leftSlice;
    std::weak_ptr<EditSlice> rightSlice;
};

} // namespace tressel
