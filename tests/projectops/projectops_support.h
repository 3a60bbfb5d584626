#pragma once
// Shared pieces of the project-operation tests: file dialogs answered by the test, and a
// fixture with a main window, the application models, a short auto-save period and a fresh home.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "tressel/app_config/app_config.h"
#include "tressel/controller/timed_save_controller.h"
#include "tressel/controller/works_controller.h"
#include "tressel/generated/l10n.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "works_support.h"

namespace tressel::test {

// Answers the file dialogs from queues (nothing, as if cancelled, when a queue is empty) and
// remembers how each was asked.
class FakeFileDialogs : public FileDialogs {
public:
    struct SaveCall {
        QString title, fileName, filter, defaultSuffix;
    };

    QCoro::Task<std::optional<QString>> saveFile(QWidget*, QString title, QString fileName, QString filter,
                                                 QString defaultSuffix) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget*, QString startFolder) override;
    // Nothing chosen: these views import no files.
    QCoro::Task<QStringList> openFiles(QWidget*, QStringList) override { co_return QStringList(); }

    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    std::vector<SaveCall> saveCalls;
    QStringList folderStarts;
};

// Makes a folder refuse new files and renames for its life, also to root: read-only mode, and
// the file system's immutable flag where read-only mode does not stop this user (root). Gives
// the folder back when it goes. refuses() is false, with why(), on a machine that allows neither.
class RefusingFolder {
public:
    explicit RefusingFolder(QString path);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;
    bool refuses() const { return _refuses; }
    const QString& why() const { return _why; }
    // Gives the folder back at once (also done when the object goes).
    void release();

private:
    bool _tryWrite() const;
    bool _setImmutable(bool on);

    QString _path;
    bool _refuses = false;
    bool _immutable = false;
    bool _released = false;
    QString _why;
};

// The running language for the views made next: the stored choice, the fixed labels and the
// catalogue.
void useLanguage(const QString& code);
// Pixels of `area` dark enough to be text.
int inkIn(const QImage& image, const QRect& area);
// The ink of `text` in the 12-pixel interface font, drawn whole on one line: a label showing
// less of it is cut off.
int inkOfWholeText(const QString& text);

class ProjectOpsTest : public WorksTest {
protected:
    void SetUp() override;
    void TearDown() override;

    WorksContext context();
    WorksControllerPtr controller() { return WorksController::create(context()); }
    DialogStack& dialogStack() { return DialogStack::of(window.get()); }

    // The top dialog once it is of type D (waits for it), or null.
    template <typename D>
    D* waitForDialog() {
        D* found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = qobject_cast<D*>(dialogStack().top())) != nullptr; }, 5000))
            return nullptr;
        return found;
    }
    MessageDialogView* waitForMessage() { return waitForDialog<MessageDialogView>(); }
    static QStringList labels(MessageDialogView* message);
    static QString text(MessageDialogView* message) { return message->messageLabel()->text(); }
    static void press(MessageDialogView* message, int index) { message->buttons().at(index)->click(); }

    // Imports a copy of the picture fixture as a material (one undo step).
    QString addPicture(const QString& relative);
    // Saves the project at `path` (no dialog) and checks it worked.
    void saveAt(const QString& path);
    // An empty project's file at `relative`.
    QString writeEmptyProject(const QString& relative);

    std::unique_ptr<QWidget> window;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<TrackViewportModel> viewport;
    std::shared_ptr<FakeFileDialogs> dialogs;
    QString configPath;
    QStringList shownInExplorer;
};

} // namespace tressel::test
