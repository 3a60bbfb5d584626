#pragma once
// What the panel tests share: the model fixture with text drawn in-process and the
// English catalogue, and slices of every kind put straight onto tracks (no frame requests, so
// no host is asked), with transitions linked into them.
#include <QImage>
#include <QString>
#include <memory>

#include "model_support.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"

namespace tressel::test {

class PanelTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts `slice` on `track` as a placement would, and returns it.
    template <typename S>
    std::shared_ptr<S> put(const EditTrackPtr& track, std::shared_ptr<S> slice) {
        track->addEditSlice(slice);
        project->updateDuration();
        return slice;
    }
    // A video of `width` x `height` (or a missing one) on the main video track unless told.
    std::shared_ptr<EditVideoSlice> video(std::int64_t start, std::int64_t duration, bool exists = true,
                                          EditTrackPtr track = nullptr, int width = 1920, int height = 1080);
    std::shared_ptr<EditImageSlice> image(std::int64_t start, std::int64_t duration, EditTrackPtr track = nullptr);
    std::shared_ptr<EditMusicSlice> music(std::int64_t start, std::int64_t duration, bool exists = true);
    std::shared_ptr<EditRecordSlice> recording(std::int64_t start, std::int64_t duration, bool recording);
    std::shared_ptr<EditTextSlice> text(std::int64_t start, std::int64_t duration, const QString& content);
    std::shared_ptr<EditGifSlice> sticker(std::int64_t start, std::int64_t duration, const QString& name);
    // A transition linked into its neighbours and listed in the project.
    EditTransitionSlicePtr transition(std::int64_t start, std::int64_t duration, const EditSlicePtr& left,
                                      const EditSlicePtr& right);
    // An added track of `type`, through the history (which is then emptied).
    EditTrackPtr addTrack(EditTrackType type);
};

} // namespace tressel::test
