// The project's lookups, selection, folding and canvas.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "model_support.h"

namespace tressel::test {
namespace {

class ProjectLookups : public ModelTest {};

TEST_F(ProjectLookups, CurrentSliceNeedsExactlyOneSelectedSliceStrictlyAroundThePlayPosition) {
    auto video = probe(EditSliceType::video, 1000, 1000);
    auto image = probe(EditSliceType::image, 500, 2000);
    track(EditTrackType::video)->addEditSlice(video);
    track(EditTrackType::image)->addEditSlice(image);
    // This is exactly the video's start, yet well inside the image, which spans 500 to 2500 but is
    // not selected yet.
    project->setPreviewPts(1000);

    video->setSelected(true);
    EXPECT_EQ(project->getCurrentSlice(), nullptr); // the play position is at its start
    project->setPreviewPts(1500);
    // 1500 lies strictly between the video's start at 1000 and its end at 2000.
    EXPECT_EQ(project->getCurrentSlice(), video);
    image->setSelected(true);
    EXPECT_EQ(project->getCurrentSlice(), nullptr); // two candidates
    video->setSelected(false);
    EXPECT_EQ(project->getCurrentSlice(), image);

    // Slices of folded tracks do not count.
    auto extra = std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::image);
    // Appended behind the main track, which has to stay first. The track was given the project's
    // scene by hand, since pushing it into the list directly does not do that.
    project->imageTracks.push_back(extra);
    auto folded = probe(EditSliceType::image, 0, 3000);
    extra->addEditSlice(folded);
    folded->setSelected(true);
    // The image and the new slice, which runs from 0 to 3000, both surround 1500 and are both
    // selected, so there are again two candidates.
    EXPECT_EQ(project->getCurrentSlice(), nullptr);
    project->setFolded(EditTrackType::image, true);
    EXPECT_FALSE(folded->selected()); // folding deselects the slices of the folded tracks
    EXPECT_TRUE(image->selected());   // the main track is never folded
    EXPECT_FALSE(track(EditTrackType::image)->folded);
    // A type counts as folded through its other tracks, although its main track stays open.
    EXPECT_TRUE(project->isFolded(EditTrackType::image));
    EXPECT_EQ(project->getCurrentSlice(), image);
    project->setFolded(EditTrackType::image, false);
    EXPECT_FALSE(project->isFolded(EditTrackType::image));
    EXPECT_FALSE(folded->selected()); // unfolding selects nothing
}

TEST_F(ProjectLookups, FoldingATypeWithOnlyItsMainTrack) {
    project->setFolded(EditTrackType::video, true);
    // With no track besides the main one there is nothing to fold, so the request leaves no trace.
    EXPECT_FALSE(project->isFolded(EditTrackType::video));
}

TEST_F(ProjectLookups, SlicesAreFoundByTrackItemAndSelection) {
    auto a = probe(EditSliceType::video, 0, 100);
    auto b = imageSlice(0, 100);
    // Never added to a track, so it shows what the lookups answer for a slice outside the project.
    auto loose = probe(EditSliceType::video, 0, 100);
    track(EditTrackType::video)->addEditSlice(a);
    track(EditTrackType::video)->addEditSlice(a); // already there: nothing happens
    track(EditTrackType::image)->addEditSlice(b);
    EXPECT_EQ(track(EditTrackType::video)->slices.size(), 1u);
    EXPECT_FALSE(project->isEmpty());

    EXPECT_EQ(project->getSliceTrack(b), track(EditTrackType::image));
    EXPECT_EQ(project->getSliceTrack(loose), nullptr);
    EXPECT_EQ(project->findSliceByGsItem(*b->gsItem()), b);
    EXPECT_EQ(project->findSliceByGsItem(*loose->gsItem()), nullptr);
    // Handles the engine gives back for the scene's items find their slices too.
    for (const auto& item : project->gsScene()->items()) EXPECT_NE(project->findSliceByGsItem(item), nullptr);

    a->setSelected(true);
    b->setSelected(true);
    loose->setSelected(true);
    // The comparison depends on order: the video slice comes before the picture.
    EXPECT_EQ(project->selectedSlices(), (std::vector<EditSlicePtr>{a, b}));
    project->unSelectedAll();
    EXPECT_TRUE(project->selectedSlices().empty());
    EXPECT_FALSE(b->gsItem()->isSelected());
    EXPECT_TRUE(loose->selected()); // not part of the project
    EXPECT_CONSISTENT(project);

    track(EditTrackType::image)->removeSlice(b);
    // Removing a slice from its track must also take its item out of the canvas scene, not just
    // end the membership.
    EXPECT_FALSE(inScene(*project, *b));
    EXPECT_EQ(project->getSliceTrack(b), nullptr);
}

TEST_F(ProjectLookups, TrackMembershipFollowsItsListAlsoWhenTheListIsChangedDirectly) {
    const EditTrackPtr row = track(EditTrackType::image);
    auto a = imageSlice(0, 100);
    auto b = imageSlice(100, 100);
    auto c = imageSlice(200, 100);
    for (const auto& s : {a, b, c}) row->addEditSlice(s);
    row->removeSlice(b);
    EXPECT_FALSE(row->contains(b.get()));
    EXPECT_TRUE(row->contains(a.get()) && row->contains(c.get()));
    row->addEditSlice(b);
    row->addEditSlice(a); // already there: nothing happens
    // A slice that is put back goes to the end instead of its former place, and adding a again
    // does not move it.
    EXPECT_EQ(row->slices, (std::vector<EditSlicePtr>{a, c, b}));
    EXPECT_CONSISTENT(project);

    // The list is a plain member: what is done to it directly is what membership answers.
    row->slices.clear();
    EXPECT_FALSE(row->contains(a.get()));
    row->slices.push_back(c);
    EXPECT_TRUE(row->contains(c.get()));
    EXPECT_FALSE(row->contains(b.get()));
    // The slice got in through push_back, yet adding it must still recognise it as present, so the
    // count stays at one. A membership record kept only by addEditSlice would fail here.
    row->addEditSlice(c);
    EXPECT_EQ(row->slices.size(), 1u);
    // Replaces the whole list in one assignment: c drops out, and b is a member again without
    // having been added.
    row->slices = {a, b};
    EXPECT_FALSE(row->contains(c.get()));
    EXPECT_TRUE(row->contains(b.get()));
}

TEST_F(ProjectLookups, ResetSceneRebindsEveryTrack) {
    QSignalSpy notified(project.get(), &EditProject::changed);
    const auto old = project->gsScene();
    project->resetScene(1920, 1080);
    // Resetting has to swap the scene object, not resize the present one, which is why each track
    // must be pointed at the new one.
    EXPECT_NE(project->gsScene(), old);
    EXPECT_EQ(project->gsScene()->size(), QSizeF(1920, 1080));
    for (const auto& t : project->tracks()) EXPECT_EQ(t->gsScene, project->gsScene());
    // One notification for the whole reset, however many tracks were rebound.
    EXPECT_EQ(notified.count(), 1);
    auto slice = imageSlice(0, 100);
    track(EditTrackType::image)->addEditSlice(slice);
    // A track still bound to the former scene would put the item there, and this lookup in the
    // project's scene would miss it.
    EXPECT_TRUE(inScene(*project, *slice));
    EXPECT_CONSISTENT(project);
}

TEST_F(ProjectLookups, PlayPositionNotifiesTimelineAndProject) {
    QSignalSpy timeline(&project->timelineNotifier, &TrackUpdateNotifier::changed);
    QSignalSpy listeners(project.get(), &EditProject::changed);
    project->setPreviewPts(0); // its own value: a refresh
    project->setPreviewPts(40);
    // Two calls give two notifications each, including the one that changed nothing. The event
    // loop does not run in between, so the signals have to be emitted within the call itself.
    EXPECT_EQ(timeline.count(), 2);
    EXPECT_EQ(listeners.count(), 2);
}

} // namespace
} // namespace tressel::test
