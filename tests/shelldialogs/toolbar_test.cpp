// Edit toolbar: the enable rules, the dub's track and device choice with its one undo step,
// the auto-align hint, the zoom wheel, the empty export and the template record.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>

#include "controls/control_test_support.h"
#include "support/temp_home.h"
#include "tressel/app_config/app_config.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/toolbar/toolbar_widget.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

using namespace tressel;
using namespace tressel::testing;

namespace {

// Runs the edit toolbar against a real project, undo history and dialog stack, while playback,
// recording, devices and export are replaced by the flags and lists of Fake. The service lambdas
// set up in make() read Fake when they are called, so a test can change a flag after the toolbar
// exists. Tests click buttons, let the event loop run where the work is asynchronous, and then
// look at the project, viewport, config or top dialog. The undo history is one instance shared by
// the whole process, so it is cleared and enabled before and after each test.
struct Fake {
    bool playing = false, recording = false, starting = false, startResult = true, recordRequested = false;
    int stops = 0;
    QList<AudioDeviceInfo> devices{{"mic-1", "USB Mic", true}};
    QList<QPair<QString, EditSlicePtr>> starts; // device, slice
    QList<EditSlicePtr> pending;
    int exports = 0;
    QString recordPath;
};

struct ToolbarFixture : ::testing::Test {
    // Declared first and therefore destroyed last: the config file and the recording folder have
    // their paths inside it.
    test::TempHome home;
    std::unique_ptr<QWidget> window = shownWindow({1200, 300});
    EditProjectPtr project = EditProject::create();
    TrackViewportModel viewport;
    // Starts from an empty document, and its writes go to the temporary home.
    AppConfig config{IniDocument{}, home.file("AppConfig.ini")};
    AppModel appModel{QList<FontData>{{"Alpha", kAnsiCharSet}}};
    Fake fake;
    std::unique_ptr<ToolbarWidget> toolbar;

    // Steps left by another test would upset the checks on undoCount, and a history left disabled
    // would keep undo and redo grey.
    void SetUp() override {
        ChangeStack::instance().clearHistory();
        ChangeStack::instance().enable();
    }
    // The order matters. Dialogs are closed and settled first, so that code waiting on them can
    // finish while the toolbar still exists. The toolbar goes next, and the thread pool is drained
    // before the members, and with them the temporary home, are destroyed.
    void TearDown() override {
        DialogStack::of(window.get()).closeAll();
        settle();
        toolbar.reset();
        QThreadPool::globalInstance()->waitForDone(); // settings writes still under way
        ChangeStack::instance().clearHistory();
        ChangeStack::instance().enable();
    }

    // Set config values that are read at creation before calling this; the state in Fake may
    // change at any time. The returned reference is valid until toolbar is reset or replaced.
    ToolbarWidget& make() {
        // Starts from the project's own services and replaces those that tests need to control;
        // the others, such as addSubtitle, stay as forProject made them.
        ToolbarServices s = ToolbarServices::forProject(project);
        s.isPlaying = [this] { return fake.playing; };
        s.isRecording = [this] { return fake.recording; };
        s.isStarting = [this] { return fake.starting; };
        s.setRecordRequested = [this](bool on) { fake.recordRequested = on; };
        s.stop = [this]() -> QCoro::Task<> {
            ++fake.stops;
            co_return;
        };
        s.startRecord = [this](QString device, EditSlicePtr slice) -> QCoro::Task<bool> {
            // The attempt is recorded before the result is given, so starts also counts refused
            // starts.
            fake.starts.append({device, slice});
            co_return fake.startResult;
        };
        s.makeRecordSlice = [this](const QString& path, std::int64_t start) {
            fake.recordPath = path;
            return std::make_shared<EditSlice>(start, 1);
        };
        s.markPending = [this](const EditSlicePtr& slice) { fake.pending.append(slice); };
        s.inputDevices = [this] { return fake.devices; };
        s.openExport = [this](QSize, QWidget*) -> QCoro::Task<> {
            ++fake.exports;
            co_return;
        };
        s.recordFolder = home.file("Tressel");
        toolbar = std::make_unique<ToolbarWidget>(project, viewport, config, appModel, std::move(s), window.get());
        toolbar->show();
        return *toolbar;
    }

    // Adds through the undo history, so each call is an undo step of its own. Tests that compare
    // undoCount take their starting value after these calls.
    EditSlicePtr addSlice(const EditTrackPtr& track, std::int64_t start, std::int64_t duration) {
        auto slice = std::make_shared<EditSlice>(start, duration);
        ChangeStack::instance().add(std::make_shared<AddSliceChange>(project, track, slice));
        return slice;
    }
    EditTrackPtr addAudioTrack() {
        auto track = std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::audio);
        ChangeStack::instance().add(std::make_shared<AddTrackChange>(project, track));
        return track;
    }
    // Null when there is no message dialog on top, which the tests use to check that nothing was
    // reported.
    MessageDialogView* topMessage() { return qobject_cast<MessageDialogView*>(DialogStack::of(window.get()).top()); }
};

// One row of the rule table. Split needs exactly one selected slice with the play position
// strictly inside it; edit needs exactly one selected slice, wherever the position is.
struct EnableCase {
    const char* name;
    int selected;          // of two slices at [1000, 3000) and [5000, 6000)
    std::int64_t pts;
    bool split, edit;
};

class ToolbarEnableRules : public ToolbarFixture, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(ToolbarEnableRules, SplitAndEdit) {
    const EnableCase& c = GetParam();
    ToolbarWidget& bar = make();
    auto a = addSlice(project->videoTracks.front(), 1000, 2000);
    auto b = addSlice(project->musicTracks.front(), 5000, 1000);
    // The comparisons are cumulative: 1 selects only the first slice, 2 selects both.
    if (c.selected >= 1) a->setSelected(true);
    if (c.selected >= 2) b->setSelected(true);
    // Has to follow the selection: setSelected alone doesn't refresh the buttons, this
    // notification does.
    project->setPreviewPts(c.pts); // notifies
    EXPECT_EQ(bar.splitButton()->isActive(), c.split);
    EXPECT_EQ(bar.editButton()->isActive(), c.edit);
    // The static rule is checked apart from the button, so a wrong rule can be told from a missed
    // refresh.
    EXPECT_EQ(ToolbarWidget::canSplit(*project), c.split);
    EXPECT_EQ(bar.splitButton()->shownIcon(), c.split ? "assets/images/toolbar/toolbar-cut-default.png"
                                                      : "assets/images/toolbar/toolbar-cut-forbidden.png");
}

// Slice a covers 1000 to 3000. At 2000 both parts would have length, but at 1000 or 3000 one of
// them would be empty, so split is refused at both edges. The case names become part of the test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Toolbar, ToolbarEnableRules,
                         ::testing::Values(EnableCase{"nothing_selected", 0, 2000, false, false},
                                           EnableCase{"inside", 1, 2000, true, true},
                                           EnableCase{"at_the_start", 1, 1000, false, true},
                                           EnableCase{"at_the_end", 1, 3000, false, true},
                                           EnableCase{"outside", 1, 4000, false, true},
                                           EnableCase{"two_selected", 2, 2000, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A click in the preview selects through the slices and raises only the timeline notifier;
// split and edit follow it.
TEST_F(ToolbarFixture, SplitAndEditFollowASelectionTheTimelineNotifierReports) {
    ToolbarWidget& bar = make();
    auto slice = addSlice(project->videoTracks.front(), 1000, 2000);
    // This notification comes while nothing is selected, so the buttons are still off and only the
    // timeline notifier below can turn them on.
    project->setPreviewPts(2000);
    ASSERT_FALSE(bar.splitButton()->isActive());
    slice->setSelected(true);
    project->timelineNotifier.update();
    EXPECT_TRUE(bar.splitButton()->isActive());
    EXPECT_TRUE(bar.editButton()->isActive());
    slice->setSelected(false);
    project->timelineNotifier.update();
    EXPECT_FALSE(bar.splitButton()->isActive());
    EXPECT_FALSE(bar.editButton()->isActive());
}

TEST_F(ToolbarFixture, UndoAndRedoFollowTheHistoryAndItsDisabledState) {
    ToolbarWidget& bar = make();
    EXPECT_FALSE(bar.undoButton()->isActive());
    EXPECT_FALSE(bar.redoButton()->isActive());
    addSlice(project->videoTracks.front(), 0, 1000);
    EXPECT_TRUE(bar.undoButton()->isActive());
    EXPECT_FALSE(bar.redoButton()->isActive());
    QTest::mouseClick(bar.undoButton(), Qt::LeftButton);
    EXPECT_TRUE(project->videoTracks.front()->slices.empty());
    EXPECT_FALSE(bar.undoButton()->isActive());
    EXPECT_TRUE(bar.redoButton()->isActive());
    ChangeStack::instance().disable(); // a recording runs
    // The undone step is still in the history; redo is off only because the history is disabled.
    // That is why the click after enable() can bring the slice back.
    EXPECT_FALSE(bar.redoButton()->isActive());
    EXPECT_EQ(bar.redoButton()->shownIcon(), "assets/images/toolbar/toolbar-cancel-forbidden.png");
    ChangeStack::instance().enable();
    QTest::mouseClick(bar.redoButton(), Qt::LeftButton);
    EXPECT_EQ(project->videoTracks.front()->slices.size(), 1u);
}

TEST_F(ToolbarFixture, CreationCopiesSnappingAndWaveformSettings) {
    // Both settings are made before the toolbar exists, since it copies them while it is being
    // built.
    config.autoAlignment = true;
    config.waveform = true;
    int notices = 0;
    // Connected before the toolbar is made, so notices sent during its construction would be
    // counted. The copy has to be silent.
    QObject::connect(&viewport, &TrackViewportModel::changed, [&] { ++notices; });
    ToolbarWidget& bar = make();
    EXPECT_TRUE(viewport.autoAlign());
    EXPECT_TRUE(viewport.showWaveform());
    EXPECT_TRUE(bar.autoAlignSwitch()->isChecked());
    EXPECT_EQ(notices, 0);
    viewport.setAutoAlign(false); // the Shift key elsewhere
    // The setter changes the value without telling anyone; the switch follows only after this
    // call.
    viewport.notifyListeners();
    EXPECT_FALSE(bar.autoAlignSwitch()->isChecked());
}

TEST_F(ToolbarFixture, DubRecordsOntoTheFirstAudioTrackWithRoom) {
    ToolbarWidget& bar = make();
    const EditTrackPtr main = project->audioTracks.front();
    // The slice ends at 1000, exactly where the play position is. Ending there still leaves room,
    // so the first track is used.
    addSlice(main, 0, 1000);
    project->setPreviewPts(1000);
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    // By the time the slice is marked pending, the recorder has been started and the slice is on
    // its track, so the checks below need no further wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.pending.size() == 1; }, 5000));
    EXPECT_TRUE(fake.recordRequested);
    ASSERT_EQ(fake.starts.size(), 1);
    EXPECT_EQ(fake.starts.front().first, "default"); // no device configured
    EXPECT_EQ(fake.starts.front().second->start(), 1000);
    EXPECT_EQ(main->slices.size(), 2u);
    // The track and the pending list must hold the same slice object, not equal copies.
    EXPECT_EQ(main->slices.back(), fake.pending.front());
    // The fixture only names this folder; the dub has to create it.
    EXPECT_TRUE(QFileInfo(home.file("Tressel")).isDir());
    const QFileInfo file(fake.recordPath);
    EXPECT_EQ(file.absolutePath(), QFileInfo(home.file("Tressel")).absoluteFilePath());
    // The file name is a random version 4 UUID without braces: the third group begins with the
    // version digit 4, the fourth with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.wav$")
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
}

TEST_F(ToolbarFixture, DubSkipsATrackWithASliceEndingLaterAndUsesTheConfiguredDevice) {
    ToolbarWidget& bar = make();
    const EditTrackPtr main = project->audioTracks.front();
    const EditTrackPtr second = addAudioTrack();
    addSlice(main, 4000, 500); // starts after the play position, still in the way
    project->setPreviewPts(2000);
    config.inputDevice = "mic-1";
    // Asked before the click, while the second track is still empty; the dub then has to choose
    // the same track.
    EXPECT_EQ(ToolbarWidget::recordTrack(*project), second);
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.pending.size() == 1; }, 5000));
    EXPECT_EQ(fake.starts.front().first, "mic-1");
    EXPECT_EQ(second->slices.size(), 1u);
    EXPECT_EQ(main->slices.size(), 1u);
}

TEST_F(ToolbarFixture, DubWithoutRoomAddsAnAudioTrackInTheSameUndoStep) {
    ToolbarWidget& bar = make();
    // The slice covers 0 to 5000 and the position is 2000, so the only audio track has no room.
    addSlice(project->audioTracks.front(), 0, 5000);
    project->setPreviewPts(2000);
    config.inputDevice = "unplugged"; // not in the list: records from "default"
    // Counted after the slice above was added, so the difference shows the dub's own steps alone.
    const std::size_t steps = ChangeStack::instance().undoCount();
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.pending.size() == 1; }, 5000));
    EXPECT_EQ(fake.starts.front().first, "default");
    ASSERT_EQ(project->audioTracks.size(), 2u);
    EXPECT_EQ(project->audioTracks.back()->slices.size(), 1u);
    EXPECT_EQ(project->audioTracks.back()->slices.front(), fake.pending.front());
    EXPECT_EQ(ChangeStack::instance().undoCount(), steps + 1);
    // A single undo removes the recorded slice and the new track, and leaves the older slice in
    // place.
    ChangeStack::instance().undo();
    EXPECT_EQ(project->audioTracks.size(), 1u); // track and slice went in one step
    EXPECT_EQ(project->audioTracks.front()->slices.size(), 1u);
}

TEST_F(ToolbarFixture, DubDuringPlaybackOnlyStopsAndWithoutMicrophoneReportsIt) {
    ToolbarWidget& bar = make();
    fake.playing = true;
    // While something plays, the button acts as a stop: one stop, no start and no message.
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(fake.stops, 1);
    EXPECT_TRUE(fake.starts.isEmpty());
    EXPECT_FALSE(topMessage());

    fake.playing = false;
    // With an empty device list the dub ends before any start is tried, and the message is its
    // only result.
    fake.devices.clear();
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(fake.starts.isEmpty());
    ASSERT_TRUE(topMessage());
    EXPECT_EQ(topMessage()->messageLabel()->text(), "未检测到麦克风设备，请确保设备正常后重试");
    EXPECT_EQ(topMessage()->size(), QSize(300, 140));
}

TEST_F(ToolbarFixture, ARefusedStartReportsTheDeviceUnlessAnotherStartRuns) {
    ToolbarWidget& bar = make();
    fake.startResult = false;
    // Stands for another start still under way. The refusal then belongs to that start, so this
    // click must neither report it nor withdraw the recording request.
    fake.starting = true;
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.starts.size() == 1; }, 5000));
    // A dialog that should not appear can't be waited for, so the loop is given time to show one
    // before the check.
    settle();
    EXPECT_FALSE(topMessage());
    EXPECT_TRUE(fake.recordRequested); // left to the start that runs

    fake.starting = false;
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topMessage() != nullptr; }, 5000));
    EXPECT_EQ(topMessage()->messageLabel()->text(), "不支持的麦克风设备");
    EXPECT_FALSE(fake.recordRequested);
    // The slice goes onto the track only after the start is accepted, so a refusal leaves nothing
    // to undo.
    EXPECT_TRUE(project->audioTracks.front()->slices.empty());
    EXPECT_TRUE(fake.pending.isEmpty());
}

// The recording folder cannot be made (a file has its name): the dub ends with the error and
// leaves no recording asked for, which would stop the next playback at once.
TEST_F(ToolbarFixture, ADubWhoseFolderCannotBeMadeLeavesNoRecordingAskedFor) {
    // A plain file under the folder's name makes creating the folder fail, and it has to be there
    // before the click.
    ASSERT_TRUE(test::writeFile(home.file("Tressel"), "not a folder"));
    ToolbarWidget& bar = make();
    QTest::mouseClick(bar.dubButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(fake.recordRequested);
    EXPECT_TRUE(fake.starts.isEmpty());
    EXPECT_TRUE(project->audioTracks.front()->slices.empty());
}

TEST_F(ToolbarFixture, ALostMicrophoneEndsTheRecording) {
    // The returned reference isn't needed, but the toolbar must exist to hear the project's
    // notifications.
    make();
    fake.recording = true;
    fake.devices.clear();
    project->notifyListeners();
    project->notifyListeners(); // the controller's next tick
    settle();
    // Each notification that finds the microphone gone asks for a stop again, hence two; the
    // notice is limited separately.
    EXPECT_EQ(fake.stops, 2);
    ASSERT_TRUE(topMessage());
    EXPECT_EQ(DialogStack::of(window.get()).dialogs().size(), 1); // one notice, not one per tick
}

TEST_F(ToolbarFixture, AutoAlignHintUntilNoPromptsIsChosen) {
    ToolbarWidget& bar = make();
    QTest::mouseClick(bar.autoAlignSwitch(), Qt::LeftButton);
    EXPECT_TRUE(viewport.autoAlign());
    EXPECT_TRUE(config.autoAlignment);
    ASSERT_TRUE(topMessage());
    EXPECT_EQ(topMessage()->size(), QSize(320, 140));
    // The setting changes in memory at once, but the file is written in the background, so its
    // contents are polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::readFile(config.configPath).contains("autoAlignment = 1"); }, 5000));
    QTest::mouseClick(topMessage()->buttons().at(0), Qt::LeftButton); // "不再提示"
    // Waiting for the file shows that the choice was saved and will hold for a later start, not
    // just for this toolbar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::readFile(config.configPath).contains("dontPrompt = 1"); }, 5000));
    EXPECT_TRUE(config.dontPrompt);

    QTest::mouseClick(bar.autoAlignSwitch(), Qt::LeftButton); // off: no hint
    QTest::mouseClick(bar.autoAlignSwitch(), Qt::LeftButton); // on again: silenced for good
    settle();
    EXPECT_FALSE(topMessage());
    EXPECT_TRUE(viewport.autoAlign());
}

TEST_F(ToolbarFixture, AutoAlignHintClosedOtherwiseKeepsPrompting) {
    ToolbarWidget& bar = make();
    QTest::mouseClick(bar.autoAlignSwitch(), Qt::LeftButton);
    ASSERT_TRUE(topMessage());
    // Only the first button silences the hint; closing it with this one leaves dontPrompt unset.
    QTest::mouseClick(topMessage()->buttons().at(1), Qt::LeftButton); // OK
    settle();
    EXPECT_FALSE(config.dontPrompt);
}

TEST_F(ToolbarFixture, TheZoomWheelStepsByOneWithinTheRange) {
    ToolbarWidget& bar = make();
    // Sends a vertical turn of dy to the slider. An angle of 120 is one notch of an ordinary
    // wheel, positive when turned away from the user. sendEvent delivers at once, so the scale can
    // be read straight after the call.
    auto wheel = [&](int dy) {
        QWheelEvent event(QPointF(40, 10), bar.scaleSlider()->mapToGlobal(QPointF(40, 10)), QPoint(), QPoint(0, dy),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar.scaleSlider(), &event);
    };
    EXPECT_EQ(viewport.trackScale(), 11);
    // Turning up lowers the scale: 11 becomes 10, and the two turns down that follow make it 12.
    wheel(120);
    EXPECT_EQ(viewport.trackScale(), 10);
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(viewport.trackScale(), 12);
    EXPECT_EQ(bar.scaleSlider()->value(), 12);
    // 24 and 0 are the ends of the range; a turn beyond either must leave the scale where it is.
    viewport.setTrackScale(24);
    wheel(-120);
    EXPECT_EQ(viewport.trackScale(), 24);
    viewport.setTrackScale(0);
    wheel(120);
    EXPECT_EQ(viewport.trackScale(), 0);
    // A turn without vertical movement does nothing. The scale is at 0 here, so taking it for a
    // turn down would show as 1.
    wheel(0);
    EXPECT_EQ(viewport.trackScale(), 0);
}

TEST_F(ToolbarFixture, ExportOfAnEmptyProjectOnlyHints) {
    ToolbarWidget& bar = make();
    QTest::mouseClick(bar.exportButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(fake.exports, 0);
    ASSERT_TRUE(topMessage());
    EXPECT_EQ(topMessage()->messageLabel()->text(), "导出内容不能为空");
    EXPECT_EQ(topMessage()->size(), QSize(280, 140));
    // The hint is closed before the second click, so that it is not in the way of the button.
    DialogStack::of(window.get()).closeAll();
    settle();

    // One slice is enough for the project to count as having content, and the same click now opens
    // the export.
    addSlice(project->videoTracks.front(), 0, 1000);
    QTest::mouseClick(bar.exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.exports == 1; }, 5000));
}

TEST_F(ToolbarFixture, EditOpensTheSelectedSlicesPanelAndClearClosesIt) {
    ToolbarWidget& bar = make();
    auto slice = addSlice(project->videoTracks.front(), 0, 1000);
    slice->setSelected(true);
    // Makes the toolbar notice the selection; until then the edit button is inactive.
    project->notifyListeners();
    QTest::mouseClick(bar.editButton(), Qt::LeftButton);
    EXPECT_EQ(viewport.editingSlice(), slice);
    QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
    // Clearing removes the slice, so the panel must not keep pointing at it.
    EXPECT_EQ(viewport.editingSlice(), nullptr);
    EXPECT_GE(fake.stops, 1);
}

TEST_F(ToolbarFixture, SplitAndClearAreOneUndoStepEach) {
    ToolbarWidget& bar = make();
    const EditTrackPtr video = project->videoTracks.front();
    auto slice = addSlice(video, 1000, 2000);
    addSlice(project->musicTracks.front(), 0, 500);
    slice->setSelected(true);
    project->setPreviewPts(2000);
    // Taken after both slices were added, so that split and clear can each be measured as one step
    // more.
    const std::size_t steps = ChangeStack::instance().undoCount();
    QTest::mouseClick(bar.splitButton(), Qt::LeftButton);
    ASSERT_EQ(video->slices.size(), 2u);
    // Cutting 1000 to 3000 at 2000 leaves a first part of length 1000 and a second that starts at
    // 2000.
    EXPECT_EQ(video->slices[0]->duration(), 1000);
    EXPECT_EQ(video->slices[1]->start(), 2000);
    EXPECT_EQ(ChangeStack::instance().undoCount(), steps + 1);
    EXPECT_GE(fake.stops, 1);

    QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
    // A project counts as empty when it has no slices, even though its tracks remain.
    EXPECT_TRUE(project->isEmpty());
    EXPECT_EQ(project->videoTracks.size(), 1u); // tracks stay
    EXPECT_EQ(ChangeStack::instance().undoCount(), steps + 2);
    // One undo brings back both halves of the split and the music slice, so clearing several
    // tracks was a single step.
    QTest::mouseClick(bar.undoButton(), Qt::LeftButton);
    EXPECT_EQ(video->slices.size(), 2u);
    EXPECT_EQ(project->musicTracks.front()->slices.size(), 1u);
}

TEST_F(ToolbarFixture, ACreatedTemplateIsOneUndoStep) {
    // Counts how often it is in effect: execute adds one and undo takes it away, so 1 means that
    // it was carried out once and not undone.
    struct Probe : Change {
        int* count;
        explicit Probe(int* c) : count(c) {}
        void execute() override { ++*count; }
        void undo() override { --*count; }
    };
    int added = 0;
    // Built here and not with make(), because addSubtitle has to be replaced before the services
    // are moved into the toolbar.
    ToolbarServices s = ToolbarServices::forProject(project);
    QString gotLabel;
    s.addSubtitle = [&](QString label, QString, double, QColor, bool, bool, bool, bool) -> QCoro::Task<ChangePtr> {
        gotLabel = label;
        // The service only returns the change; the toolbar puts it on the undo history, which
        // carries it out.
        co_return std::make_shared<Probe>(&added);
    };
    toolbar = std::make_unique<ToolbarWidget>(project, viewport, config, appModel, std::move(s), window.get());
    // An empty label must get through to the service unchanged, as it does when the dialog creates
    // one.
    auto done = watch(toolbar->_createSubtitle("", "Alpha", 36, Qt::red, true, false, false, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->done; }, 5000));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(gotLabel, "");
    EXPECT_EQ(ChangeStack::instance().undoCount(), 1u);
}

} // namespace
