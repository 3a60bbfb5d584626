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
#include <QFuture>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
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
    // Open of an auto-save file whose project has no file it can be saved into: its content
    // comes back as an untitled project with unsaved changes, so Save asks where to put it, and
    // the file stays recorded until that Save succeeds. True when the content was read.
    QCoro::Task<bool> recoverWorks(QString autoSave);
    // Save; true when the project file was written.
    QCoro::Task<bool> saveWorks();
    // New.
    QCoro::Task<> createWorks();
    // Archive.
    QCoro::Task<> archiveWorks();
    // One auto-save: writes "~temp_<name>.orv2" while the project is modified (into the
    // program's own data folder when the usual folder refuses the file). Not guarded, but
    // auto-saves run one after another. The text goes to "~temp_<name>.orv2.part" first; the
    // file's path is then recorded in "AppConfig.ini" and only then does the text take the
    // file's name, so a crash at any moment leaves the offer of the previous auto-save or of
    // this one, and never a whole auto-save file that no start offers. An auto-save that a Save,
    // New, Open or "Don't save" overtook (see supersedeAutoSaves) is dropped with its text.
    QCoro::Task<> autoSaveWorks();

    // Makes every auto-save begun until now stale: one still under way records nothing and
    // leaves no file behind. Called when the project was saved, replaced or its changes thrown
    // away, so that only an auto-save begun afterwards can be offered at the next start.
    static void supersedeAutoSaves();
    // The auto-save file a start offers for recovery: the recorded one when it exists,
    // otherwise the auto-save file beside the most recent project when it is newer than that
    // project (an auto-save whose record did not reach the settings file); empty for none.
    static QString recoverableAutoSave(const AppConfig& config);
    // What a killed auto-save left under "<auto-save file>.part", beside the recorded auto-save,
    // beside the most recent project and in the program's own auto-save folder: a whole one newer
    // than its auto-save file (and than the project beside it) takes that file's name, so it is
    // the one offered; any other goes. Run at start, before recoverableAutoSave.
    static void settleAutoSaveParts(const AppConfig& config);

    // Where an auto-save stands when `autoSaveStep` is awaited: its text is written under the
    // temporary name, or its path is recorded too (the text not yet renamed).
    enum class AutoSaveStep { written, recorded };
    // Test seam, empty in the program: awaited at each of those points of every auto-save.
    static std::function<QCoro::Task<>(AutoSaveStep)> autoSaveStep;

    // Width of the widest line of `text` at font size 12.
    static double calcTextSize(const QString& text);

    // The auto-save file of a project whose file is (or would be) `worksFile`.
    static QString autoSavePathFor(const QString& worksFile);
    // Where that auto-save goes when its usual folder refuses it: the program's own per-user
    // data folder, which no project lives in.
    static QString fallbackAutoSavePathFor(const QString& worksFile);
    static QString fallbackAutoSaveFolder();
    // `header` followed by one line "(k) name" for each of the first six names and "..." after
    // them when there are more.
    static QString fileListText(const QString& header, const QStringList& names);
    // The missing-files message for `files` (listed by full path), and the box size of such a
    // list of `count` names.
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
    void _noticeLater(QString text, QSizeF size = QSizeF(280, 140));
    // Tells the user that the project file could not be written, and why.
    void _saveFailed(const QString& path, std::exception_ptr error);
    NoncancelableProgressDialog* _showProgress(const QString& message);
    // Deletes the recorded auto-save file and the one of the project file `worksFile` (if named).
    void _deleteAutoSaveFile(const QString& worksFile);
    void _stopPlayer();
    QString _fileName(const QString& path) const;

    // Set for the read of recoverWorks: the content opens as an untitled, modified project.
    bool _asUntitled = false;
    bool _recovered = false;

    static WorksController* _running;
    // The auto-save file that holds this run's project (written or recovered by this run): it
    // goes when a later auto-save of the project lands elsewhere.
    static QString _autoSaveInUse;
    // Auto-saves begun so far, and how many of the first of them are stale.
    static quint64 _autoSavesBegun;
    static quint64 _autoSavesSuperseded;
    // Completes when the latest auto-save begun has ended.
    static QFuture<void> _lastAutoSave;
};

using WorksControllerPtr = std::shared_ptr<WorksController>;

} // namespace tressel
