/*
 * Builds an edit project in memory and writes it out as a project file. Rows come first, kept in
 * two lists, ten for media and two for texts. Media slices then fill their rows end to end, and
 * transitions are laid on joints of the video rows, so they need the slices on both sides made
 * already. Texts are spread over the length of the media rows, and the duration is updated before
 * the writer takes the project.
 */
#include "large_project.h"

#include <QColor>
#include <vector>

#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_transition_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {

// The arguments are taken by value: the coroutine keeps its own copies, which stay valid across
// the co_await.
QCoro::Task<> writeLargeProject(QString path, LargeProjectShape shape, LargeProjectMedia media) {
    const EditProjectPtr project = EditProject::create();
    project->resetScene(1280, 720);
    project->canvasFixed = true;
    const std::pair<EditTrackType, int> kinds[] = {{EditTrackType::video, 4}, {EditTrackType::image, 2},
                                                   {EditTrackType::music, 2}, {EditTrackType::audio, 2},
                                                   {EditTrackType::text, 2}};
    std::vector<EditTrackPtr> rows;
    std::vector<EditTrackPtr> textRows;
    for (const auto& [kind, count] : kinds) {
        for (int i = 0; i < count; ++i) {
            EditTrackPtr track;
            // A new project may already have a track of this kind; it is used as the first, so the
            // count still comes out exact.
            if (i == 0 && !project->getTypeTracks(kind).empty()) {
                track = project->getTypeTracks(kind).front();
            } else {
                auto added = std::static_pointer_cast<AddTrackChange>(project->addTrack(kind));
                added->execute();
                track = added->track();
            }
            (kind == EditTrackType::text ? textRows : rows).push_back(track);
        }
    }

    const std::int64_t length = LargeProjectShape::kSliceMs;
    // Integer division: (1000 - 50) / 10 = 95 slices a row. A remainder is dropped, so the total
    // matches shape.slices just when the media slices divide evenly by the rows.
    const int perRow = (shape.slices - shape.texts) / int(rows.size());
    const int videoRows = 4;
    const int transitionsPerRow = shape.transitions / videoRows;
    for (const EditTrackPtr& row : rows) {
        std::vector<EditSlicePtr> made;
        for (int i = 0; i < perRow; ++i) {
            const std::int64_t start = i * length;
            EditSlicePtr slice;
            switch (row->type) {
            case EditTrackType::video:
                slice = std::make_shared<EditVideoSlice>(length, std::nullopt, media.clip, start);
                break;
            case EditTrackType::image:
                slice = std::make_shared<EditImageSlice>(length, DecodedImage(), media.picture, start);
                break;
            case EditTrackType::music:
                slice = std::make_shared<EditMusicSlice>(length, media.music, start);
                break;
            default:
                slice = std::make_shared<EditRecordSlice>(length, media.wav, start);
                break;
            }
            row->addEditSlice(slice);
            made.push_back(slice);
        }
        if (row->type != EditTrackType::video || transitionsPerRow == 0) continue;
        // 95 slices and 25 transitions give 95 / 26 = 3, so the joints are at slices 3, 6 and so
        // on up to 75. The max keeps the spacing from reaching 0, and the loop's bound keeps right
        // inside made.
        const int every = std::max(1, perRow / (transitionsPerRow + 1));
        for (int t = 1; t <= transitionsPerRow && t * every < perRow; ++t) {
            const int right = t * every;
            // The 400 ms are centred on the joint: with right = 3 they run from 2800 to 3200 ms.
            project->addTransitionItem(EditTransitionSlice::create(400, made[right]->start() - 200,
                                                                   QStringLiteral("over_cross"), QSizeF(1280, 720),
                                                                   made[right - 1], made[right]));
        }
    }
    const std::int64_t rowLength = perRow * length;
    for (int i = 0; i < shape.texts; ++i) {
        const EditTrackPtr& row = textRows[i % textRows.size()];
        const int onRow = i / int(textRows.size());
        const int perTextRow = (shape.texts + int(textRows.size()) - 1) / int(textRows.size());
        // 50 texts make 25 a row, and 95000 / 25 gives a step of 3800 ms. The step is at least one
        // slice length, so texts on a row do not overlap.
        const std::int64_t step = std::max<std::int64_t>(length, rowLength / std::max(1, perTextRow));
        row->addEditSlice(EditTextSlice::create(length, Qt::white, QString(), QStringLiteral("Line %1").arg(i + 1),
                                                onRow * step, 48, false, false, false, false));
    }
    project->updateDuration();
    // The writer and its task are named locals, so both live until the await is over.
    WorksWriter writer(project, nullptr);
    auto writing = writer.write(path);
    co_await writing;
}

} // namespace tressel::test
