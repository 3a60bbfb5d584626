/*
 * Makes the sample media with ffmpeg on first use, reads them into materials, and prepares and
 * clears what the panel tests stand on. The suite setup runs its engine work once per program and
 * checks the kept result for each suite; each test's setup then asks for the files, so all suites
 * share one set. addMaterialSlice takes what readMaterial returns and puts it on a track through
 * the undo stack. Teardown lets go of the edited slice and waits for the host's workers before the
 * base class tears down.
 */
#include "panel_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "platform/dorv_host/host_services.h"
#include "quelm/shader_assets.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "support/ffmpeg_run.h"
#include "support/run_task.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {

namespace {

PanelFiles makeFiles() {
    // Static, so the folder and its files stay until the program ends; a plain local would delete
    // them on return.
    static QTemporaryDir dir(startTempFolder() + QStringLiteral("/tressel-panels-XXXXXX"));
    PanelFiles f;
    f.video = dir.filePath("clip.mp4");
    f.rotatedVideo = dir.filePath("turned.mp4");
    f.png = dir.filePath("still.png");
    f.wav = dir.filePath("tone.wav");
    f.gif = dir.filePath("two.gif");
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=1", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-shortest", f.video});
    // Copies the streams of the clip just made, so it must run after it; no second encoding takes
    // place.
    runFfmpeg({"-i", f.video, "-c", "copy", "-metadata:s:v:0", "rotate=90", f.rotatedVideo});
    runFfmpeg({"-f", "lavfi", "-i", "color=c=0x20C040:s=64x48:d=0.04", "-frames:v", "1", f.png});
    runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2", f.wav});
    // At 10 frames a second, 0.1 s of each colour is one frame, so red and blue joined give two.
    runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16:r=10:d=0.1", "-f", "lavfi", "-i",
               "color=c=blue:s=16x16:r=10:d=0.1", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]",
               f.gif});
    return f;
}

} // namespace

const PanelFiles& panelFiles() {
    static const PanelFiles files = makeFiles();
    return files;
}

EditMaterialDataPtr readMaterial(const QString& path) {
    auto reading = EditMaterialReader::read(path, true);
    auto material = runTask(std::move(reading));
    if (!material) ADD_FAILURE() << "no material for " << path.toStdString();
    return material;
}

void PanelTest::SetUpTestSuite() {
    // After the engine environment bound the engine: once per program.
    static const bool ready = [] {
        quelm::registerShaders(QCoreApplication::applicationDirPath());
        // The test thread is the user-interface thread: text slices draw here.
        RenderManager::instance().isUiThread = true;
        return LocalizationScope::install(AppLocale(QStringLiteral("zh")));
    }();
    ASSERT_TRUE(ready);
}

void PanelTest::SetUp() {
    ModelTest::SetUp();
    ASSERT_FALSE(panelFiles().video.isEmpty());
}

void PanelTest::TearDown() {
    viewport.setEditingSlice(nullptr);
    // Frame loads still under way finish first, however slow the machine: a load left waiting
    // for its answer when the program ends holds its slice and project for good.
    auto host = std::dynamic_pointer_cast<dorv::HostServices>(EmbededPlatform::instance().connection());
    // Ends after three idle looks in a row; a busy look sets the count back to 0. The cap of 1000
    // looks of 10 ms is about 10 s, and without a host each look counts as idle.
    for (int quiet = 0, i = 0; quiet < 3 && i < 1000; ++i) {
        QTest::qWait(10);
        quiet = !host || host->workersIdle() ? quiet + 1 : 0;
    }
    ModelTest::TearDown();
}

EditSlicePtr PanelTest::addMaterialSlice(const EditMaterialDataPtr& material, const EditTrackPtr& track,
                                         std::int64_t start) {
    auto adding = project->addSliceToTrack(track, material);
    if (!adding) {
        ADD_FAILURE() << "the material gives no slice";
        return nullptr;
    }
    adding->slice()->setStart(start);
    stack.add(adding);
    // Tests count undo steps from 0, so the adding must not stay in the history.
    stack.clearHistory();
    return adding->slice();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

} // namespace tressel::test
