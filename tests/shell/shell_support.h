#pragma once
// Shared pieces of the shell tests: a main view over the test's models in a real AppWindow,
// with every service outside the view replaced by a recording fake and short delays.
#include <QStringList>
#include <memory>

#include "projectops_support.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/edit_app.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/app/windows_app.h"

namespace tressel::test {

class ShellTest : public ProjectOpsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The root view with the main view, started, as the window's content.
    EditApp* startApp(const QStringList& args = {});
    AppWindow* appWindow() const { return static_cast<AppWindow*>(window.get()); }
    // A video slice of `duration` ms on the main video track, through the history.
    void addVideo(std::int64_t duration);
    // Asks the window to close, as its close box does.
    void requestClose() { appWindow()->close(); }
    // Lets the event loop run for `ms`.
    static void settle(int ms = 60);

    RootModels models;
    EditAppServices services;
    WindowsApp* root = nullptr;
    EditApp* editApp = nullptr;

    // What the fakes saw, in order.
    QStringList calls;
    bool exportRunning = false;
    bool playing = false;
};

} // namespace tressel::test
