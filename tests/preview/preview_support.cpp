/*
 * Sets up the engine for the test program, plays the part of the playback control and puts picture
 * slices on the canvas. The environment does its setup once, before the first test runs. The fake
 * player's coroutines note each call first, then change the playing flag or the position and
 * notify the project, so observers see the finished state.
 */
#include "preview_support.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "quelm/shader_assets.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel::test {

namespace {

class PreviewEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        quelm::MediaCore::ensureInitialized(PREVIEW_ENGINE, PREVIEW_PLUGIN);
        ASSERT_TRUE(quelm::GsDevice::createGsDevice());
        quelm::registerShaders(QCoreApplication::applicationDirPath());
        ASSERT_TRUE(LocalizationScope::install(AppLocale(QStringLiteral("zh"))));
    }
};

// Registered during static initialisation, so a test program only has to link this code.
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] auto* const previewEnvironment = ::testing::AddGlobalTestEnvironment(new PreviewEnvironment);

} // namespace

QCoro::Task<> FakePlayer::startPlayer() {
    calls.push_back("start");
    playing = true;
    if (auto project = _project.lock()) project->notifyListeners();
    co_return;
}

QCoro::Task<> FakePlayer::restartPlayer() {
    calls.push_back("restart");
    if (auto project = _project.lock()) {
        project->setPreviewPts(0);
        playing = true;
        project->notifyListeners();
    }
    co_return;
}

QCoro::Task<> FakePlayer::stop() {
    calls.push_back("stop");
    auto waiting = delay(std::chrono::milliseconds(20));
    co_await waiting;
    // The project is locked only after the wait, so a project released during those 20 ms ends the
    // stop quietly instead of being kept alive by it.
    auto project = _project.lock();
    if (!project) co_return;
    // A stop while nothing plays leaves the position alone, and so does a negative stopAt.
    if (playing && stopAt >= 0) project->setPreviewPts(stopAt);
    playing = false;
    project->notifyListeners();
}

EditSlicePtr placeImage(const EditProjectPtr& project, QPointF centre, QSizeF size, double rotation,
                        std::int64_t duration) {
    auto image = std::make_shared<QImage>(64, 32, QImage::Format_RGBA8888);
    image->fill(Qt::darkCyan);
    auto slice = std::make_shared<EditImageSlice>(duration, image, QStringLiteral("/media/pictures/cyan.png"), 0);
    ChangeStack::instance().add(std::make_shared<AddSliceChange>(project, project->imageTracks.front(), slice));
    const quelm::GsItem* item = slice->gsItem();
    item->setVisible(true);
    item->setPos(centre);
    item->setSize(size);
    item->setRotation(rotation);
    return slice;
}

} // namespace tressel::test
