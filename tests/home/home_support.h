#pragma once
// Shared pieces of the main-window tests: the application models over a temporary home, a
// window of a given size holding HomeWidget, and every system service answered by the test
// (file dialogs, the open dialog, the browser, the application information, the export flow).
#include <QCoro/QCoroTask>
#include <QTest>
#include <QWidget>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "sorbel/sorbel.h"
#include "support/temp_home.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/home/home_widget.h"

namespace tressel::test {

// Answers from queues (nothing, as if cancelled, when empty) and remembers the questions.
class AnsweringFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(QWidget*, QString title, QString fileName, QString filter,
                                                 QString defaultSuffix) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget*, QString startFolder) override;
    // Nothing chosen: these views import no files.
    QCoro::Task<QStringList> openFiles(QWidget*, QStringList) override { co_return QStringList(); }

    std::deque<std::optional<QString>> saveAnswers;
    QStringList saveFilters;
    QStringList folderStarts;
};

// What the services were asked.
struct ServiceLog {
    std::deque<std::optional<QString>> openAnswers;
    int openAsked = 0;
    QList<QUrl> urls;
    QStringList shown;
    QList<QSize> exports;
};

class HomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The services of the view, answered by this fixture.
    HomeServices services();
    // A window of `size` with the view filling it, shown.
    HomeWidget& make(QSize size = {1280, 760});
    void resizeWindow(QSize size);

    DialogStack& dialogStack() { return DialogStack::of(window.get()); }
    template <typename D>
    D* waitForDialog(int timeoutMs = 5000) {
        D* found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = qobject_cast<D*>(dialogStack().top())) != nullptr; }, timeoutMs))
            return nullptr;
        return found;
    }
    // Turns the event loop for a moment.
    static void settle(int ms = 30) { QTest::qWait(ms); }

    TempHome home;
    RootModels models;
    std::shared_ptr<AnsweringFileDialogs> dialogs = std::make_shared<AnsweringFileDialogs>();
    ServiceLog log;
    sorbel::Sorbel client;
    std::unique_ptr<QWidget> window;
    HomeWidget* view = nullptr;
};

} // namespace tressel::test
