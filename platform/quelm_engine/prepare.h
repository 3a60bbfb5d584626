// Work of the next render pass that can be done before the device lock is taken.
#pragma once

namespace quelm::render {

// On a thread with a GL context, under Device::render but not under the device lock: gives the
// attached filters' targets their storage and uploads the pictures that the filters' items and
// the visible items of the attached views' scenes draw with. All of it would otherwise happen in
// the pass, under the lock, where a transition's first pass allocates two canvas-size targets and
// the user-interface thread waits for the lock meanwhile. Changes nothing that a pass draws: an
// item that changes its pictures or becomes visible after this is uploaded by the pass itself.
void prepareNextPass();

} // namespace quelm::render
