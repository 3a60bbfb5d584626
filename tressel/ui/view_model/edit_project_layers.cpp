// EditProject's layer moves: one slice one layer up or down among the items it overlaps.
#include <algorithm>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/undo/timing_changes.h"

namespace tressel {

Outline EditProject::getVertices(const quelm::GsItem& item) {
    const QPointF pos = item.pos();
    const QSizeF size = item.size();
    return outlineOf(pos.x(), pos.y(), size.width(), size.height(), item.rotation());
}

ChangeList EditProject::moveToNext(const EditSlicePtr& slice) { return _moveLayer(slice, true); }

ChangeList EditProject::moveToPrevious(const EditSlicePtr& slice) { return _moveLayer(slice, false); }

// Moves a slice by dealing out again the z values already in use between it and the nearest
// overlapping item, so no new value appears. Going down with z 5, a bystander at 4 and the chosen
// one at 2, the values 5, 4, 2 go to bystander, chosen, slice.
ChangeList EditProject::_moveLayer(const EditSlicePtr& slice, bool down) {
    if (!slice || !slice->gsItem()) return {};

    // Pictures trade places with pictures (video and image bands alike), text with text.
    EditTrackList taking;
    switch (slice->type()) {
    case EditSliceType::video:
    case EditSliceType::image:
        taking = videoTracks;
        taking.insert(taking.end(), imageTracks.begin(), imageTracks.end());
        break;
    case EditSliceType::text: taking = textTracks; break;
    default: return {};
    }

    const std::int64_t a = slice->z();
    const Outline outline = getVertices(*slice->gsItem());
    std::vector<EditSlicePtr> bandList;
    EditSlicePtr chosen;
    std::int64_t b = 0;
    for (const auto& track : taking) {
        for (const auto& other : track->slices) {
            const quelm::GsItem* item = other->gsItem();
            if (!item) continue;
            const std::int64_t z = item->z();
            // The band is gathered before the nearest candidate is known and trimmed to lo..hi
            // later. It also takes hidden, unselectable and non-overlapping slices, since they
            // hold z values in the range and must keep their order among themselves.
            if (down ? z <= a : z >= a) bandList.push_back(other);
            if (other == slice) continue;
            if (!(down ? z < a : z > a)) continue;
            if (!item->isSelectable() || !item->isVisible()) continue;
            if (!isIntersecting(outline, getVertices(*item))) continue;
            // The nearest layer wins; a chosen z of 0 or less gives way to any candidate.
            if (!chosen || (down ? z > b : z < b) || b <= 0) {
                chosen = other;
                b = z;
            }
        }
    }
    if (!chosen) return {};

    const std::int64_t lo = down ? b : a;
    const std::int64_t hi = down ? a : b;
    std::vector<EditSlicePtr> band;
    for (const auto& s : bandList) {
        const std::int64_t z = s->z();
        if (lo <= z && z <= hi) band.push_back(s);
    }
    std::vector<std::int64_t> values;
    for (const auto& s : band) values.push_back(s->z());
    const auto byZ = [down](std::int64_t l, std::int64_t r) { return down ? l > r : l < r; };
    // Values run from the moving slice's old layer towards the chosen one's, and the bystanders
    // are sorted the same way, so equal indexes pair up below.
    std::stable_sort(values.begin(), values.end(), byZ);

    std::vector<EditSlicePtr> order;
    for (const auto& s : band) {
        if (s != slice && s != chosen) order.push_back(s);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&byZ](const EditSlicePtr& l, const EditSlicePtr& r) { return byZ(l->z(), r->z()); });
    // These two come last, so the slice gets the value furthest in the direction of the move and
    // the chosen one the value just before it.
    order.push_back(chosen);
    order.push_back(slice);

    ChangeList changes;
    auto self = shared_from_this();
    // If the slice is on none of the searched tracks, order is one longer than values; the second
    // bound covers that.
    for (std::size_t j = 0; j < order.size() && j < values.size(); ++j) {
        const std::int64_t old = order[j]->z();
        if (old != values[j]) changes.push_back(std::make_shared<SliceZChange>(self, order[j], old, values[j]));
    }
    return changes;
}

} // namespace tressel
