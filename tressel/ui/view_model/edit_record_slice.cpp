/*
 * Attaches the probed media information to a recording once it ends, and builds duplicates of the
 * slice.
 */
#include "tressel/ui/view_model/edit_record_slice.h"

#include "tressel/embeded_plugin/embeded_plugin.h"

namespace tressel {

QCoro::Task<> EditRecordSlice::loadFile() {
    auto self = shared_from_this();
    auto probing = EmbededPlugin::parseMediaInfo(path());
    std::optional<MediaInfo> info = co_await probing;
    setMediaInfo(info);
    _isRecording = false;
}

std::shared_ptr<EditSlice> EditRecordSlice::copy() const {
    // The recording flag is not carried over; a copy starts with it false.
    auto copy = std::make_shared<EditRecordSlice>(duration(), path(), start());
    copy->_copySoundFrom(*this);
    return copy;
}

} // namespace tressel
