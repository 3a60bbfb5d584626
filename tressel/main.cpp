// The editor's entry point: the application with its top-level error handler, then the
// start-up body once the event loop runs.
#include <QIcon>
#include <QTimer>
#include <exception>
#include <functional>

#include "tressel/controller/works_controller.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/runtime/memory_reuse.h"
#include "tressel/runtime/termination_request.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/platform_app.h"
#include "tressel/ui/app/tressel_application.h"
#include "tressel/runtime/uncaught_error.h"

namespace {

QCoro::Task<> startUp(tressel::PlatformApp& platform) {
    try {
        auto running = platform.run();
        co_await running;
    } catch (...) {
        tressel::TresselApplication::failStartup(tressel::errorText(std::current_exception()));
    }
}

} // namespace

int main(int argc, char** argv) {
    tressel::keepFreedMemoryForReuse();
    tressel::TresselApplication app(argc, argv);
    tressel::TresselApplication::setApplicationName("Tressel");
    tressel::TresselApplication::setOrganizationName("Tressel");
    tressel::TresselApplication::setWindowIcon(QIcon(tressel::appIconPath()));

    tressel::PlatformApp platform(app.arguments().mid(1));
    // Started from inside the event loop, so that a later instance's exit and a failed
    // start-up's exit code reach it.
    QTimer::singleShot(0, &app, [&platform] { startUp(platform); });
    // Asked by the system to end: as the close box, so an unchanged project closes at once and a
    // changed one asks first; before the window exists there is nothing to keep. An Open, Save,
    // New or Archive under way finishes first: ended halfway, it would leave its file half read
    // or half written and its steps never run.
    std::function<void()> end = [&platform, &app, &end] {
        if (tressel::WorksController::isRunning()) {
            QTimer::singleShot(50, &app, end);
            return;
        }
        if (tressel::AppWindow* window = platform.window()) window->close();
        else tressel::TresselApplication::quit();
    };
    tressel::onTerminationRequest([&end] { end(); });
    return app.exec();
}
