// The services behind the main window's toolbars, against the project's real playback
// controller and the gmock host: the player toolbar's play, pause, replay and frame steps, the
// edit toolbar's dub into a new recording, its subtitle template and its export.
#include <QDir>
#include <QFileInfo>

#include "home_support.h"
#include "support/fake_dorv_host.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/embeded_plugin/audio_device_enumerator.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_project_player.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/widget/home/project_player_control.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/preview/player_toolbar.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/ui/widget/toolbar/subtitle_dialog.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {
namespace {

using ::testing::_;
using ::testing::Return;

// Quiet sound of the slice's length, so the player has something to mix.
class QuietSlice : public EditMusicSlice {
public:
    // The base class takes the duration first and the start last, so the arguments change places
    // here.
    QuietSlice(std::int64_t start, std::int64_t duration)
        : EditMusicSlice(duration, QStringLiteral("/media/quiet.wav"), start) {}

    QCoro::Task<std::optional<QByteArray>> readAudioSamples(std::int64_t t, std::int64_t length) override {
        // Ends are exclusive: for a slice from 0 to 3000, a read at 3000 gives nothing, while a
        // read of 20 ms at 2990 overlaps and gets a full block.
        if (t + length <= start() || t >= start() + duration()) co_return std::nullopt;
        // Times are in milliseconds. 10 ms gives 10 * 44100 / 1000 = 441, times 4 = 1764 zero
        // bytes. Dividing before the final multiplication keeps the size a multiple of 4 even when
        // the division truncates.
        co_return QByteArray(int(length * 44100 / 1000 * 4), '\0');
    }
};

// Runs the project's real controller over a faked audio host. SetUp gives the host default answers
// and the project a quiet slice to play; TearDown stops the controller while the window and the
// fake still exist.
class HomeServicesTest : public HomeTest {
protected:
    void SetUp() override {
        // The base comes first, since the project filled at the end of this method is made there.
        HomeTest::SetUp();
        // ON_CALL only sets what a call returns and demands no calls, so tests that never play or
        // record still pass. The ids 7 and 9 merely have to be recognisable handles.
        ON_CALL(*fake, createAudioPlayer()).WillByDefault(Return(7));
        ON_CALL(*fake, audioPlayerStart(_)).WillByDefault([](int64_t) { return ready(true); });
        ON_CALL(*fake, audioPlayerGetBufferSamples(_)).WillByDefault(Return(100000));
        ON_CALL(*fake, audioPlayerStop(_)).WillByDefault([](int64_t) { return ready(); });
        ON_CALL(*fake, createAudioRecorder()).WillByDefault(Return(9));
        ON_CALL(*fake, audioRecorderStart(_)).WillByDefault([this](const dorv::RecorderStartRequest& r) {
            // Remembers which device each recording asked for, so its size also counts the
            // recordings started.
            recordDevices << r.device;
            return ready(true);
        });
        ON_CALL(*fake, audioRecorderGetProgress(_)).WillByDefault(Return(std::optional<int64_t>(0)));
        ON_CALL(*fake, audioRecorderStop(_)).WillByDefault([](int64_t) { return ready(); });
        ON_CALL(*fake, parseMediaInfo(_)).WillByDefault([](const QString&) {
            return ready(std::optional<dorv::MediaInfoAnswer>());
        });
        // The enumerator is a singleton; tests overwrite its list, and TearDown restores this
        // copy.
        savedDevices = AudioDeviceEnumerator::instance().devices;
        // Added straight to the track and not through the change stack, so the undo counts checked
        // later start from zero. The project's duration then has to be refreshed by hand.
        models.project->musicTracks.front()->addEditSlice(std::make_shared<QuietSlice>(0, 3000));
        models.project->updateDuration();
    }
    void TearDown() override {
        // Stopping is asynchronous, so the wait turns the event loop until both playback and
        // recording have ended. Only then may the base tear down the window and wait for the
        // thread pool.
        auto stopping = controller().stop(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller().isPlaying() && !controller().isRecording(); }, 5000));
        AudioDeviceEnumerator::instance().devices = savedDevices;
        HomeTest::TearDown();
    }

    ProjectPreviewController& controller() { return models.project->previewController(); }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static bool eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

    ScopedFakeHost fake;
    QList<AudioDeviceInfo> savedDevices;
    QStringList recordDevices;
};

TEST_F(HomeServicesTest, TheAdapterReportsPlaybackAndRecordingOfTheController) {
    ProjectPlayerControl control(models.project);
    EXPECT_FALSE(control.isPlaying());
    // The task is held, not awaited; it advances while eventually() turns the event loop.
    auto starting = control.startPlayer();
    ASSERT_TRUE(eventually([&] { return controller().isPlaying(); }));
    EXPECT_TRUE(control.isPlaying());
    auto stopping = control.stop();
    ASSERT_TRUE(eventually([&] { return !controller().isPlaying(); }));
    EXPECT_FALSE(control.isPlaying());

    // A control whose project is gone does nothing.
    std::weak_ptr<EditProject> gone;
    {
        // Leaving this scope drops the test's own shared pointer, so only the weak one is passed
        // on.
        auto other = EditProject::create();
        gone = other;
    }
    ProjectPlayerControl orphan(gone);
    EXPECT_FALSE(orphan.isPlaying());
    // Starting must return quietly without a project; the turn of the event loop lets any late
    // step of the task run.
    auto nothing = orphan.startPlayer();
    settle();
}

TEST_F(HomeServicesTest, ThePlayerToolbarPlaysPausesAndStepsThroughTheController) {
    make();
    _PlayerToolbar* bar = view->preview()->toolbar();
    // A position away from zero, so the check below tells playing from the current place apart
    // from starting over.
    models.project->setPreviewPts(1000);
    click(bar->playButton());
    ASSERT_TRUE(eventually([&] { return controller().isPlaying(); }));
    EXPECT_EQ(controller().player()->startPosition(), 1000);
    EXPECT_TRUE(eventually([&] { return bar->showsPause(); }));

    click(bar->pauseButton());
    ASSERT_TRUE(eventually([&] { return !controller().isPlaying(); }));
    EXPECT_TRUE(eventually([&] { return !bar->showsPause(); }));

    // A frame step during playback stops it first, then steps from where it stopped.
    click(bar->playButton());
    ASSERT_TRUE(eventually([&] { return controller().isPlaying(); }));
    // A step is 33 ms, so one step forward must land on before + 33 and one step back on `before`
    // again.
    const std::int64_t before = models.project->previewPts();
    click(bar->nextButton());
    ASSERT_TRUE(eventually([&] { return !controller().isPlaying(); }));
    EXPECT_TRUE(eventually([&] { return models.project->previewPts() == before + 33; }));
    click(bar->previousButton());
    EXPECT_TRUE(eventually([&] { return models.project->previewPts() == before; }));

    // Set well into the project, so a start position of 0 can only be due to the replay.
    models.project->setPreviewPts(2000);
    click(bar->replayButton());
    // Both conditions are polled together, because playing alone would not show where the player
    // started.
    ASSERT_TRUE(eventually([&] { return controller().isPlaying() && controller().player()->startPosition() == 0; }));
    click(bar->pauseButton());
    ASSERT_TRUE(eventually([&] { return !controller().isPlaying(); }));

    // 40 ms or less before the end, play starts over.
    models.project->setPreviewPts(models.project->duration() - 40);
    // With the quiet slice ending at 3000 the position is 2960, exactly on the 40 ms limit, which
    // still counts as the end.
    click(bar->playButton());
    ASSERT_TRUE(eventually([&] { return controller().isPlaying(); }));
    EXPECT_EQ(controller().player()->startPosition(), 0);
}

TEST_F(HomeServicesTest, DubRecordsOntoAnAudioTrackThroughTheController) {
    // Lists one microphone before the view is made, so that recording has a device to find.
    AudioDeviceEnumerator::instance().devices = {{QStringLiteral("mic-1"), QStringLiteral("Mic"), true}};
    make();
    models.project->setPreviewPts(500);
    ToolbarWidget* toolbar = view->toolbar();
    click(toolbar->dubButton());
    ASSERT_TRUE(eventually([&] { return controller().isRecording(); }));
    EXPECT_EQ(recordDevices, QStringList{"default"}) << "no microphone configured";
    // The slice may arrive later than the recording state, so it is waited for separately.
    ASSERT_TRUE(eventually([&] { return models.project->audioTracks.front()->slices.size() == 1; }));
    auto record = std::dynamic_pointer_cast<EditRecordSlice>(models.project->audioTracks.front()->slices.front());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->start(), 500);
    EXPECT_TRUE(record->isRecording()) << "counts as present until its file is read";
    EXPECT_TRUE(record->isExists());
    const QFileInfo file(record->path());
    const QString folder = QDir(QDir::homePath()).filePath("Tressel");
    ASSERT_TRUE(folder.startsWith(home.path())) << "the test's home";
    EXPECT_EQ(file.absolutePath(), folder);
    EXPECT_EQ(file.suffix(), "wav");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The new recording is one undoable step; the quiet slice from SetUp never entered the
    // history.
    EXPECT_EQ(ChangeStack::instance().undoCount(), 1u);
    // The request must be used up once recording has begun; a leftover one would affect a later
    // Play.
    EXPECT_FALSE(controller().recordRequested());

    // Dub again ends the recording and starts none.
    click(toolbar->dubButton());
    ASSERT_TRUE(eventually([&] { return !controller().isRecording(); }));
    // Gives a second recording time to start by mistake; the device list must still hold the first
    // one only.
    settle(100);
    EXPECT_FALSE(controller().isRecording());
    EXPECT_EQ(recordDevices.size(), 1);
}

// A dub that fails before the recording starts (its folder cannot be made) leaves the next
// Play working: no recording request is left to stop the playback as soon as it starts.
TEST_F(HomeServicesTest, AFailedDubLeavesTheNextPlayWorking) {
    AudioDeviceEnumerator::instance().devices = {{QStringLiteral("mic-1"), QStringLiteral("Mic"), true}};
    const QString folder = QDir(QDir::homePath()).filePath("Tressel");
    // Asserted before anything is written, so the blocking file can only land in the temporary
    // home.
    ASSERT_TRUE(folder.startsWith(home.path())) << "the test's home";
    // A plain file under the folder's name makes creating that folder fail.
    ASSERT_TRUE(writeFile(folder, "not a folder"));
    make();
    click(view->toolbar()->dubButton());
    settle(100);
    EXPECT_FALSE(controller().isRecording());
    EXPECT_FALSE(controller().recordRequested());

    click(view->preview()->toolbar()->playButton());
    ASSERT_TRUE(eventually([&] { return controller().isPlaying(); }));
    // A leftover request would stop the player shortly after it starts, so the state is checked
    // again after a pause.
    settle(200);
    EXPECT_TRUE(controller().isPlaying()) << "the playback was stopped again";
}

TEST_F(HomeServicesTest, TheTemplateButtonOpensTheDialogAndATemplateJoinsTheMaterials) {
    make();
    ToolbarWidget* toolbar = view->toolbar();
    click(toolbar->subtitleButton());
    EXPECT_TRUE(waitForDialog<SubtitleDialog>());
    dialogStack().closeAll();

    // Called directly, past the dialog, with an empty label to show that it is kept as it is.
    auto making = toolbar->_createSubtitle("", "Alpha", 36, Qt::red, true, false, true, false);
    ASSERT_TRUE(eventually([&] { return models.resource->materials.size() == 1; }));
    auto subtitle = std::dynamic_pointer_cast<SubtitleData>(models.resource->materials.front());
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->path, "") << "the label as typed, an empty one too";
    EXPECT_EQ(subtitle->fontFamily, "Alpha");
    EXPECT_EQ(subtitle->fontSize, 36);
    EXPECT_EQ(subtitle->color, QColor(Qt::red));
    EXPECT_TRUE(subtitle->bold);
    EXPECT_TRUE(subtitle->underline);
    EXPECT_FALSE(subtitle->italic);
    EXPECT_EQ(ChangeStack::instance().undoCount(), 1u);
    // The template must have been added through the change stack, so one undo empties the
    // materials again.
    ChangeStack::instance().undo();
    EXPECT_TRUE(models.resource->materials.isEmpty());
}

TEST_F(HomeServicesTest, TheToolbarExportStopsPlaybackAndHandsOnTheCanvas) {
    make();
    // Started on the controller itself, so the export button is the only toolbar part involved.
    auto starting = controller().startPlayer();
    ASSERT_TRUE(eventually([&] { return controller().isPlaying(); }));
    click(view->toolbar()->exportButton());
    ASSERT_TRUE(eventually([&] { return log.exports.size() == 1; }));
    // The test never sets a scene size, so this is the canvas the project starts with.
    EXPECT_EQ(log.exports.front(), QSize(1280, 720));
    EXPECT_TRUE(eventually([&] { return !controller().isPlaying(); }));
}

TEST_F(HomeServicesTest, MenubarExportStopsPlaybackAlsoForAnEmptyProject) {
    // The view is built over an empty project, and the sound is put back afterwards only so that
    // there is something to play.
    models.project->musicTracks.front()->slices.clear();
    models.project->updateDuration();
    ASSERT_TRUE(models.project->isEmpty());
    make();
    models.project->musicTracks.front()->addEditSlice(std::make_shared<QuietSlice>(0, 3000));
    models.project->updateDuration();
    auto starting = controller().startPlayer();
    ASSERT_TRUE(eventually([&] { return controller().isPlaying(); }));
    // The duration is deliberately not refreshed here, so only the track's content changes under
    // the running player.
    models.project->musicTracks.front()->slices.clear(); // emptied while it plays
    click(view->menubar()->exportButton());
    // The export is refused with a message, yet playback must stop all the same.
    EXPECT_TRUE(waitForDialog<MessageDialogView>());
    EXPECT_TRUE(eventually([&] { return !controller().isPlaying(); }));
    EXPECT_TRUE(log.exports.isEmpty());
}

} // namespace
} // namespace tressel::test
