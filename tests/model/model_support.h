#pragma once
// Shared pieces of the model tests: the engine bound on the test thread, a configurable slice,
// a snapshot of everything an edit can change, and the project-wide consistency check.
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tressel/ui/view_model/edit_graphics_slice.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {

// A visual slice of any type whose media may be missing, that records its frame requests and
// can be told to fail them or to take a while.
class ProbeSlice : public EditGraphicsSlice {
public:
    ProbeSlice(EditSliceType type, std::int64_t start, std::int64_t duration, bool exists = true,
               QSizeF origin = QSizeF(100, 50));

    EditSliceType type() const override { return _type; }
    QSizeF originSize() const override { return _origin; }
    bool isExists() const override { return exists; }
    std::shared_ptr<EditSlice> copy() const override;
    QCoro::Task<> updateFrame(std::int64_t t) override;
    void updateGraphicsVisible(std::int64_t t) override;
    void closeDecoderAsync() override { ++closes; }
    std::int64_t offset() const override { return _offset; }
    void setOffset(std::int64_t offset) override { _offset = offset; }
    QString name() const override { return _name; }
    void setName(const QString& name) override { _name = name; }

    bool exists = true;
    bool failFrames = false;
    int frameDelayMs = 0;
    std::vector<std::int64_t> frames;
    int closes = 0;

private:
    EditSliceType _type;
    QSizeF _origin;
    std::int64_t _offset = 0;
    QString _name = QStringLiteral("probe");
};

std::shared_ptr<ProbeSlice> probe(EditSliceType type, std::int64_t start, std::int64_t duration, bool exists = true);
std::shared_ptr<EditImageSlice> imageSlice(std::int64_t start, std::int64_t duration, int width = 640,
                                           int height = 480);

// Engine item addresses in the project's canvas scene.
std::vector<std::uintptr_t> sceneItems(const EditProject& project);
bool inScene(const EditProject& project, const EditSlice& slice);

// Everything the records of the undo history write, in a comparable form.
struct SliceState {
    const EditSlice* slice = nullptr;
    std::int64_t start = 0, duration = 0, offset = 0, z = 0;
    QString name;
    bool selected = false, visible = false, keepAspect = false;
    QPointF pos;
    QSizeF size;
    double rotation = 0;
    std::vector<std::int64_t> graphics; // translucent, six adjustments, crop
    QString shader;                     // transitions
    const EditSlice* left = nullptr;
    const EditSlice* right = nullptr;
    const EditSlice* leftTransition = nullptr; // the transitions a visual slice holds
    const EditSlice* rightTransition = nullptr;
    bool operator==(const SliceState&) const = default;
};
struct TrackState {
    const EditTrack* track = nullptr;
    bool folded = false;
    std::vector<SliceState> slices;
    bool operator==(const TrackState&) const = default;
};
struct ModelState {
    std::vector<TrackState> tracks;
    std::vector<SliceState> transitions;
    std::vector<std::uintptr_t> scene; // sorted addresses
    std::int64_t duration = 0;
    std::int64_t previewPts = 0;
    QSizeF canvas;              // the canvas scene's size
    bool canvasFixed = false;   // whether the user chose it
    bool operator==(const ModelState&) const = default;
};
ModelState capture(const EditProject& project);
void PrintTo(const ModelState& state, std::ostream* os);

// Tracks in their lists by type with the main track first, each slice on one track of its
// kind, transitions linked both ways and held only while the project lists them, and the canvas holding exactly the items of slices whose
// media exists plus those of the listed transitions. Returns the first fault, empty if none.
std::string consistencyFault(const EditProject& project);

// Fresh project and history per test; the history is emptied afterwards so it keeps nothing alive.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The track of a type's list at an index.
    EditTrackPtr track(EditTrackType type, std::size_t index = 0) { return project->getTypeTracks(type).at(index); }
    // Runs one group through the history and checks the model after it, after undo and after redo.
    void checkGroup(ChangeList group);
    // The same for an edit that set some values at once before handing its group over; undo
    // must give `before`, taken before those values were set.
    void checkGroup(const ModelState& before, ChangeList group);

    ChangeStack& stack = ChangeStack::instance();
    EditProjectPtr project;
};

#define EXPECT_CONSISTENT(project) EXPECT_EQ(::tressel::test::consistencyFault(*(project)), "")

} // namespace tressel::test
