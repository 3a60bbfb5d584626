// Export from the menu bar and the edit toolbar: the options built from the settings dialog's
// choices, and one real export of a small project through the settings dialog, the export
// control and the progress dialog to the written file.
#include <QDir>
#include <QImage>
#include <QVBoxLayout>

#include "home_support.h"
#include "support/run_task.h"
#include "tressel/controller/output_controller.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/widget/dialog/export_progress_dialog.h"
#include "tressel/ui/widget/dialog/export_video_dialog.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {
namespace {

// Checks the path of an export from both ends. The first test covers the plain mapping of dialog
// settings and project duration to an OutputOption. The others build a window whose menu bar uses
// its own export flow, over a project with one picture; from there the settings dialog starts the
// output controller, RenderManager reports the progress, and the finished path arrives in the
// `log` of the fixture. Export state is global, so a test must not end before the export does.
TEST(ExportOptions, TheSettingsAndTheDurationMakeTheOption) {
    ExportSettings settings;
    settings.size = {1280, 720};
    settings.path = "/films/out/clip.mp4";
    settings.frameRate = 25;
    settings.bitRate = 3000;
    settings.keyFrameInterval = 2;
    settings.speed = 1.5;
    const OutputOption option = MenubarWidget::outputOptionOf(settings, 4066);
    EXPECT_EQ(option.path, "/films/out/clip.mp4");
    EXPECT_EQ(option.width, 1280);
    EXPECT_EQ(option.height, 720);
    EXPECT_EQ(option.frameRate, 25);
    EXPECT_EQ(option.bitrate, 3000) << "kilobits per second, as chosen";
    EXPECT_EQ(option.keyFrameInterval, 2);
    EXPECT_DOUBLE_EQ(option.speed, 1.5);
    // The duration passes through unchanged although the speed is 1.5; it is not divided down to
    // about 2711 here.
    EXPECT_EQ(option.duration, 4066);
}

class ExportFlowTest : public HomeTest {
protected:
    HomeServices services() {
        HomeServices s = HomeTest::services();
        s.menubar.openExport = nullptr; // the bar's own flow
        return s;
    }
    // Open dialogs are closed first so that an export waiting on one can end, and the wait comes
    // before the preview is stopped, since the export's end would start it again. `window` is null
    // if a test stopped before building it.
    void TearDown() override {
        if (window) dialogStack().closeAll();
        EXPECT_TRUE(QTest::qWaitFor([] { return !OutputController::isExportRunning(); }, 20000)) << "the export ends";
        // The export starts a new preview render thread at its end.
        runTask(RenderManager::instance().stopPreview());
        HomeTest::TearDown();
    }

    // The project must be filled before this call where a test needs content. The fixed 1280x760
    // size also matters to the pixel checked in the export test. `view` belongs to the window and
    // is deleted with it.
    HomeWidget& makeWithFlow() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new HomeWidget(models, window.get(), services());
        layout->addWidget(view);
        window->resize(1280, 760);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return *view;
    }

    // A one-second picture on the image track.
    void addPicture() {
        // The image is also saved to disk, so the path stored in the slice names a real file.
        const QString path = home.file("media/picture.png");
        QDir().mkpath(QFileInfo(path).absolutePath());
        auto image = std::make_shared<QImage>(320, 240, QImage::Format_RGBA8888);
        image->fill(Qt::darkCyan);
        ASSERT_TRUE(image->save(path));
        auto slice = std::make_shared<EditImageSlice>(1000, image, path, 0);
        ChangeStack::instance().add(
            std::make_shared<AddSliceChange>(models.project, models.project->imageTracks.front(), slice));
    }
};

TEST_F(ExportFlowTest, TheToolbarOpensTheSameSettingsDialog) {
    addPicture();
    HomeWidget& shown = makeWithFlow();
    QTest::mouseClick(shown.toolbar()->exportButton(), Qt::LeftButton);
    auto* dialog = waitForDialog<ExportVideoDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->sizes().front(), (VideoSize{1280, 720})) << "the canvas size first";
}

TEST_F(ExportFlowTest, AnExportRunsFromTheMenuToTheWrittenFile) {
    addPicture();
    HomeWidget& shown = makeWithFlow();
    QTest::mouseClick(shown.menubar()->exportButton(), Qt::LeftButton);
    auto* dialog = waitForDialog<ExportVideoDialog>();
    ASSERT_TRUE(dialog);
    const QString folder = home.file("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    dialog->setName("clip");
    dialog->setFolderText(folder);
    // Runs the dialog's export action directly instead of clicking. It returns once the export is
    // accepted, not when it is done, so the progress dialog is awaited next.
    ASSERT_TRUE(runTask(dialog->_doExportVideo()));

    auto* progress = waitForDialog<ExportProgressDialog>(10000);
    ASSERT_TRUE(progress);
    const QImage behind = window->grab().toImage();
    // Black at alpha 128 lets about half of the light through: a white pixel of 255 falls to about
    // 127, under the limit of 140.
    EXPECT_LT(qGray(behind.pixel(600, 700)), 140) << "the progress shows over black at alpha 128";
    EXPECT_TRUE(OutputController::isExportRunning());
    const QString file = QDir(folder).filePath("clip.mp4");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // `valid` is checked as well, so a progress record that holds no report yet does not count
        // as an end.
        const OutputProgress& p = RenderManager::instance().latestProgress();
        return p.valid && p.finished;
    }, 30000));
    EXPECT_FALSE(RenderManager::instance().latestProgress().failed);
    QTest::keyClick(progress, Qt::Key_Escape); // like Done
    ASSERT_TRUE(QTest::qWaitFor([] { return !OutputController::isExportRunning(); }, 20000));
    // The path is the folder, the name typed without an extension, and ".mp4".
    EXPECT_EQ(log.shown, QStringList{file});
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace
} // namespace tressel::test
