// The sources the timeline's layout hands to the extraction: video, music and recording slices
// of the rows shown, with media information and a path, in row order, each path once.
#include <gtest/gtest.h>

#include "model_support.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/widget/track/timeline_paint_records.h"

namespace tressel::test {
namespace {

class AudioSources : public ModelTest {
protected:
    template <typename S>
    std::shared_ptr<S> put(EditTrackType type, std::shared_ptr<S> slice) {
        project->getTypeTracks(type).at(0)->addEditSlice(slice);
        return slice;
    }
    static MediaInfo info(qint64 us) { return MediaInfo(0, us, 320, 240, 0, 0); }

    QStringList paths() const {
        QStringList out;
        for (const auto& [path, media] : _getAudioPaintList(*project)) {
            EXPECT_TRUE(media.has_value()) << path.toStdString();
            out << path;
        }
        return out;
    }
};

TEST_F(AudioSources, ShownSlicesWithMediaInformationEachPathOnce) {
    put(EditTrackType::video, std::make_shared<EditVideoSlice>(4000, info(4'000'000), "/m/clip.mp4", 0));
    put(EditTrackType::video, std::make_shared<EditVideoSlice>(4000, info(4'000'000), "/m/clip.mp4", 5000));
    put(EditTrackType::video, std::make_shared<EditVideoSlice>(4000, std::nullopt, "/m/missing.mp4", 10000));
    auto song = put(EditTrackType::music, std::make_shared<EditMusicSlice>(3000, "/m/song.mp3", 0));
    song->setMediaInfo(info(3'000'000));
    put(EditTrackType::music, std::make_shared<EditMusicSlice>(3000, "/m/unread.mp3", 4000));
    auto voice = put(EditTrackType::audio, std::make_shared<EditRecordSlice>(2000, "/m/voice.wav", 0));
    voice->setMediaInfo(info(2'000'000));
    EXPECT_EQ(paths(), QStringList({"/m/clip.mp4", "/m/song.mp3", "/m/voice.wav"}));
    // A folded row is not shown, so its sources wait.
    project->getTypeTracks(EditTrackType::music).at(0)->folded = true;
    EXPECT_EQ(paths(), QStringList({"/m/clip.mp4", "/m/voice.wav"}));
    project->getTypeTracks(EditTrackType::music).at(0)->folded = false;
}

} // namespace
} // namespace tressel::test
