#pragma once
// WorksController: the project operations New, Open, Save and Archive, and one auto-save.
//
// A caller makes a controller for one request with the context of the asking view and calls
// one operation on it, as a rule without waiting. New, Open, Save and Archive run one at a
// time in the whole program: a request made while one runs is dropped (Save then yields
// false). Each of them pauses the auto-save timer for its whole length and restarts it at its
// end. Failures are caught at the operation's boundary: those the user must know of are shown
// as messages over the view, the others go to the host's log; auto-save only prints to the
// console.
//
// The controller keeps itself alive across its awaits (create() hands out a shared_ptr). The
// models of the context belong to the views and outlive every operation. UI thread only.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"

class QWidget;

namespace tressel {

class AppConfig;
class AppModel;
class NoncancelableProgressDialog;
class TrackViewportModel;

// What an operation reads and changes, and where it shows its dialogs.
struct WorksContext {
    QWidget* view = nullptr; // dialogs open over its window
    AppModel* appModel = nullptr;
    AppConfig* appConfig = nullptr;
    ResourceModelPtr resource;
    EditProjectPtr project;
    TrackViewportModel* viewport = nullptr;
    FileDialogsPtr fileDialogs;
    // Shows a file in the file manager; by default through the host.
    std::function<void(const QString&)> showFileInExplorer;
    // The pause before the progress box of a finished Open or Archive closes.
    std::chrono::milliseconds settleDelay{1000};
};

class WorksController : public std::enable_shared_from_this<WorksController> {
    struct Token {};

public:
    static std::shared_ptr<WorksController> create(WorksContext context);
    WorksController(Token, WorksContext context);

    WorksContext context;
    // What the reader or writer last reported; the progress box shows it.
    double progress = 0;

    // Open: ".orv2" or ".orv" (converted beside it first).
    QCoro::Task<> loadWorks(QString path);
    // Save; true when the project file was written.
    QCoro::Task<bool> saveWorks();
    // New.
    QCoro::Task<> createWorks();
    // Archive.
    QCoro::Task<> archiveWorks();
    // One auto-save: writes "~temp_<name>.orv2" while the project is modified. Not guarded.
    QCoro::Task<> autoSaveWorks();

    // Width of the widest line of `text` at font size 12.
    static double calcTextSize(const QString& text);

    // The auto-save file of a project whose file is (or would be) `worksFile`.
    static QString autoSavePathFor(const QString& worksFile);
    // The missing-files message for `files`, and its box size.
    static QString missingFilesText(const QString& header, const QStringList& files);
    static QSizeF missingFilesSize(const QString& text, qsizetype count);

    // Whether a guarded operation runs.
    static bool isRunning() { return _running != nullptr; }

private:
    // What the save prompt decided.
    enum class PromptAnswer { proceed, cancel };

    // The guard frame: false when another operation runs; otherwise takes the guard, pauses
    // auto-save and (for New and Archive) stops the player.
    bool _enter(bool stopPlayer);
    void _leave();

    QCoro::Task<bool> _internalSaveWorks();
    QCoro::Task<> _internalReadWorks(QString path);
    QCoro::Task<> _internalCreateWorks();
    QCoro::Task<> _internalArchiveWorks();
    QCoro::Task<PromptAnswer> _savePrompt();
    // Asks before a file at `path` is replaced; true when it may be written.
    QCoro::Task<bool> _mayReplace(QString path);
    QCoro::Task<> _notice(QString text);
    void _noticeLater(QString text);
    NoncancelableProgressDialog* _showProgress(const QString& message);
    void _deleteAutoSaveFile();
    void _stopPlayer();
    QString _fileName(const QString& path) const;

    static WorksController* _running;
};

using WorksControllerPtr = std::shared_ptr<WorksController>;

} // namespace tressel
