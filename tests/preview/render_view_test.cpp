// The canvas with the preview render thread running: the picture area receives the frames the
// engine draws into its texture, with the selection frame of a clicked item over the picture.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/quelm_plugin/quelm_plugin.h"
#include "preview_support.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/undo/change_stack.h"

using namespace tressel;
using namespace tressel::test;

namespace {

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

bool finished(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    }(std::move(task), done);
    return QTest::qWaitFor([&] { return *done; }, 10000);
}

} // namespace

TEST(PreviewRendering, ThePictureShowsTheCanvasAndTheFrameOfTheClickedItem) {
    ChangeStack::instance().clearHistory();
    auto project = EditProject::create();
    TrackViewportModel viewport;
    AppModel app({});
    auto slice = placeImage(project, {0, 0}, {200, 100});
    ChangeStack::instance().clearHistory();

    RenderManager& manager = RenderManager::instance();
    manager.previewOptions.enginePath = PREVIEW_ENGINE;
    ASSERT_TRUE(finished(manager.startPreview()));
    {
        PreviewWidget widget(project, &viewport, &app, std::make_shared<FakePlayer>(project));
        int realtime = 0;
        widget.setRealtime([&] {
            ++realtime;
            manager.notifyRealTimePreview();
        });
        widget.resize(680, 430); // the canvas at scale 0.5, centred in the picture
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ASSERT_TRUE(widget.textureId());
        const std::int64_t id = *widget.textureId();

        // The item's own picture at the view's centre, no frame yet.
        const QColor picture = QColor(Qt::darkCyan);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QImage frame = quelm_plugin::latestFrame(id);
            return !frame.isNull() && near(frame.pixelColor(340, 200), picture);
        }, 10000)) << "the render thread fills the canvas's texture";
        EXPECT_FALSE(near(quelm_plugin::latestFrame(id).pixelColor(290, 200), Qt::red));

        // A click selects the item; the next passes draw its red frame on its left edge, 50 view
        // pixels left of the centre.
        const int before = realtime;
        QTest::mouseClick(widget.pictureArea(), Qt::LeftButton, {}, QPoint(340, 200));
        EXPECT_TRUE(slice->selected());
        EXPECT_EQ(realtime - before, 2) << "press and release ask the render thread for prompt passes";
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return near(quelm_plugin::latestFrame(id).pixelColor(290, 200), Qt::red);
        }, 10000)) << "the selection frame is drawn over the picture";
        EXPECT_GT(quelm_plugin::frameCount(id), 1u);
    }
    EXPECT_TRUE(finished(manager.stopPreview()));
    manager.previewOptions = {};
    ChangeStack::instance().clearHistory();
}
