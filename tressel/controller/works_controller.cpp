/*
 * Carries out the project operations (save, open, recover, new, archive) and the auto-save, tying
 * together the dialogs, the reader and writer, the settings and the undo history. A user operation
 * passes _enter(), which takes one program-wide slot and stops the auto-save timer, runs its
 * _internal coroutine and ends with _leave(). Auto-saves do not take that slot: they queue behind
 * one another, write a ".part" file on a worker thread and rename it into place. Saving, replacing
 * or discarding the open project calls supersedeAutoSaves(), and an auto-save begun earlier drops
 * its result at its next check.
 */
#include "tressel/controller/works_controller.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPromise>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tressel/app_config/app_config.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/controller/timed_save_controller.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/archive_dialog.h"
#include "tressel/ui/widget/dialog/create_project_dialog.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/dialog/noncancelable_progress_dialog.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/material_changes.h"
#include "tressel/works/works_reader.h"
#include "tressel/works/works_writer.h"
#include "tressel/works/xml_element.h"
#include "tressel/runtime/uncaught_error.h"

namespace tressel {

// Every await goes through a named local task: GCC 12 mishandles temporaries that live across
// a co_await in the same full expression.

WorksController* WorksController::_running = nullptr;
// The file that holds this run's latest auto-save of the open project, or the auto-save it was
// recovered from. Empty when there is none.
QString WorksController::_autoSaveInUse;
// Auto-saves are numbered from 1 as they begin. With three begun, superseding sets the second
// counter to 3: number 3 is then stale, while number 4, begun later, is not.
quint64 WorksController::_autoSavesBegun = 0;
quint64 WorksController::_autoSavesSuperseded = 0;
// Finishes when the newest auto-save ends. The next auto-save takes it as the one to wait for and
// leaves its own future here.
QFuture<void> WorksController::_lastAutoSave;
// When set, it is awaited after the ".part" file is written and again after its path is recorded,
// so a caller can hold an auto-save at either point.
std::function<QCoro::Task<>(WorksController::AutoSaveStep)> WorksController::autoSaveStep;

namespace {

const QSizeF kHintSize(280, 140);

// Built outside the coroutines: GCC 12 miscompiles brace-initialised button lists there.
MessageDialog<int> noticeDialog(const S& s, const QString& text, QSizeF size = kHintSize) {
    return MessageDialog<int>{size, s.hint(), text, {{s.confirm(), 0}}};
}
MessageDialog<int> replaceDialog(const S& s) {
    return MessageDialog<int>{kHintSize, s.hint(), s.askReplace(), {{s.confirm(), 1}, {s.cancel(), 0}}, Qt::AlignRight,
                              /*defaultButton=*/0, /*cancelButton=*/1};
}
// The number beside a caption is the answer, while defaultButton and cancelButton are positions in
// the list: Cancel stands at position 2 and answers 0. _savePrompt() relies on 1 for save and 2
// for going on without saving.
MessageDialog<int> savePromptDialog(const S& s) {
    return MessageDialog<int>{
        kHintSize, s.hint(), s.askSave(), {{s.save(), 1}, {s.noneSave(), 2}, {s.cancel(), 0}}, Qt::AlignRight,
        /*defaultButton=*/0, /*cancelButton=*/2};
}
// Answer 1 makes loadWorks() drop the entry from the list of known projects; the file itself is
// already gone.
MessageDialog<int> missingWorksDialog(const S& s) {
    return MessageDialog<int>{kHintSize, s.hint(), s.fileNoExist(), {{s.delete_(), 1}, {s.cancel(), 0}}, Qt::AlignRight,
                              /*defaultButton=*/0, /*cancelButton=*/1};
}

// The message of an open that failed: the program's own text, then the file's name and why,
// in the running language; the log has the same in English. Wide enough for its longest line.
MessageDialog<int> failedOpenDialog(const S& s, const QString& text, const QString& path,
                                    const WorksLoadFailure& failure) {
    Logger::loge(logText(failure, path));
    const bool english = LanguageProvider::isEnglish();
    const QString full = text + QLatin1Char('\n') + QFileInfo(path).fileName() +
                         (english ? QStringLiteral(": ") : QStringLiteral("：")) + reasonText(failure, english);
    // The width is the widest line plus 120, but at least 280: a widest line of 200 gives 320, one
    // of 100 gives 280.
    return noticeDialog(s, full, QSizeF(std::max(WorksController::calcTextSize(full) + 120, kHintSize.width()),
                                        kHintSize.height()));
}

// Shown without waiting, as every notice of an open.
void showFailedOpen(QWidget* view, const MessageDialog<int>& dialog) {
    QPointer<QWidget> owner(view);
    detach([dialog, owner] { return dialog.show(owner); }, "message dialog");
}

const QLatin1String kPartSuffix(".part");
const QLatin1String kAutoSavePrefix("~temp_");

// Whether the file at `path` holds a whole project text (what a killed write leaves does not).
bool isWholeProject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const std::optional<XmlElement> root = parseXml(file.readAll());
    return root && root->name == QLatin1String("DorvEdit");
}

// The project file beside which the auto-save file `autoSave` lies, by name.
QString projectBeside(const QString& autoSave) {
    const QFileInfo file(autoSave);
    QString name = file.fileName();
    // For example "~temp_film.orv2" belongs to "film.orv2" in the same folder. A name without the
    // prefix is kept as it is.
    if (name.startsWith(kAutoSavePrefix)) name = name.mid(kAutoSavePrefix.size());
    return file.dir().filePath(name);
}

// What a killed auto-save left as "<autoSave>.part": kept under the auto-save's own name when it
// is whole and newer than both that file and the project beside it, removed otherwise.
void settlePart(const QString& autoSave) {
    const QString part = autoSave + kPartSuffix;
    const QFileInfo partFile(part);
    if (!partFile.isFile()) return;
    bool newest = true;
    for (const QString& other : {autoSave, projectBeside(autoSave)}) {
        const QFileInfo older(other);
        // Equal times count against the part, so it is kept only when it is strictly newer than
        // each of the two files that exists.
        if (older.isFile() && older.lastModified() >= partFile.lastModified()) newest = false;
    }
    // The cheap test of the times comes first, so an outdated part is never read and parsed.
    if (newest && isWholeProject(part)) {
        std::error_code error;
        // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do;
        // an older auto-save may well lie under this name.
        std::filesystem::rename(std::filesystem::path(part.toStdU16String()), std::filesystem::path(autoSave.toStdU16String()),
                                error);
        if (!error) return;
        qDebug() << "autoSave part not kept:" << part << QString::fromStdString(error.message());
    }
    QFile::remove(part);
}

// Writes `bytes` to `path` and forces them to the disk; empty on success, else why not.
QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return file.errorString();
    // flush() hands Qt's own buffer to the system. The sync below only covers what the system
    // already has, so it must come second.
    if (file.write(bytes) != bytes.size() || !file.flush()) return file.errorString();
#ifdef Q_OS_WIN
    if (_commit(file.handle()) != 0) return QStringLiteral("cannot flush to disk");
#else
    if (::fsync(file.handle()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
#endif
    return {};
}

} // namespace

std::shared_ptr<WorksController> WorksController::create(WorksContext context) {
    return std::make_shared<WorksController>(Token{}, std::move(context));
}

// The parameter has its own short name so that `context` in the body means the member, not the
// moved-from argument.
WorksController::WorksController(Token, WorksContext c) : context(std::move(c)) {
    if (!context.fileDialogs) context.fileDialogs = std::make_shared<QtFileDialogs>();
    if (!context.showFileInExplorer) {
        context.showFileInExplorer = [](const QString& path) {
            detach([path] { return EmbededPlatform::instance().showFileInExplorer(path); }, "show in explorer");
        };
    }
}

// --- helpers ----------------------------------------------------------------------------

double WorksController::calcTextSize(const QString& text) {
    // Measures each line by itself and returns the widest, because the callers size dialogs for
    // text with line breaks. Empty text gives 0.
    const QFontMetricsF metrics(style::uiFont(12));
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The auto-save lies beside a project that exists on disk, otherwise in the temporary folder. An
// existing "/home/me/film.orv2" gives "/home/me/~temp_film.orv2". completeBaseName() cuts only the
// last extension, so "film.v2.orv2" keeps its "film.v2".
QString WorksController::autoSavePathFor(const QString& worksFile) {
    const QFileInfo file(worksFile);
    const QString folder = QFileInfo::exists(worksFile) ? file.absolutePath() : QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("~temp_") + file.completeBaseName() + QStringLiteral(".orv2"));
}

QString WorksController::fallbackAutoSaveFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/autosave");
}

QString WorksController::fallbackAutoSavePathFor(const QString& worksFile) {
    return QDir(fallbackAutoSaveFolder()).filePath(kAutoSavePrefix + QFileInfo(worksFile).completeBaseName() +
                                                   QStringLiteral(".orv2"));
}

// Numbers at most six names, one to a line, straight after the header. Eight names give "(1) " to
// "(6) " and then "...", which stands for the other two.
QString WorksController::fileListText(const QString& header, const QStringList& names) {
    QString text = header;
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), 6); ++i) {
        text += QLatin1Char('(') + QString::number(i + 1) + QStringLiteral(") ") + names[i] + QLatin1Char('\n');
    }
    if (names.size() > 6) text += QStringLiteral("...");
    return text;
}

QString WorksController::missingFilesText(const QString& header, const QStringList& files) {
    QStringList paths;
    for (const QString& file : files) paths << QFileInfo(file).absoluteFilePath();
    return fileListText(header, paths);
}

// The height follows the lines of fileListText(): up to six files count as their number plus 2,
// more than that as 9. Three files give 5 lines and a height of 180, six give 240, and seven or
// seventy give 260.
QSizeF WorksController::missingFilesSize(const QString& text, qsizetype count) {
    const qsizetype lines = count <= 6 ? count + 2 : 9;
    return {std::max(calcTextSize(text) + 120, 360.0), double(20 * lines + 80)};
}

QString WorksController::_fileName(const QString& path) const { return QFileInfo(path).fileName(); }

// Takes the program-wide slot. A false answer means that another operation runs and nothing was
// changed here, so the caller must return without calling _leave(), which would free the other
// operation's slot.
bool WorksController::_enter(bool stopPlayer) {
    if (_running) return false;
    _running = this;
    TimedSaveController::instance().stop();
    if (stopPlayer) _stopPlayer();
    return true;
}

// Pairs with a successful _enter(). The public operations catch every exception of their inner
// coroutine first, so that they reach this call; without it no later operation could start and the
// auto-save timer would stay off.
void WorksController::_leave() {
    TimedSaveController::instance().start();
    _running = nullptr;
}

void WorksController::_stopPlayer() {
    // Not awaited: the operation goes on while the player winds down.
    EditProjectPtr project = context.project;
    // The lambda holds the project by shared pointer, so the stop has a project to work on
    // whatever this controller does in the meantime.
    detach([project] { return project->previewController().stop(); }, "stop playback");
}

QCoro::Task<> WorksController::_notice(QString text) {
    const S& s = S::of(context.view);
    const MessageDialog<int> dialog1 = noticeDialog(s, text);
    auto showing = dialog1.show(context.view);
    co_await showing;
}

// Returns at once, unlike _notice(), so the operation can end and free its slot while the message
// is still on screen. The view is held by a guarded pointer because it may go away before the
// dialog does.
void WorksController::_noticeLater(QString text, QSizeF size) {
    const S& s = S::of(context.view);
    const MessageDialog<int> dialog = noticeDialog(s, text, size);
    QPointer<QWidget> view(context.view);
    detach([dialog, view] { return dialog.show(view); }, "message dialog");
}

// A free path is accepted without a question. For an existing file only answer 1, the confirm
// button, allows the replacement.
QCoro::Task<bool> WorksController::_mayReplace(QString path) {
    if (!QFileInfo::exists(path)) co_return true;
    const S& s = S::of(context.view);
    const MessageDialog<int> dialog2 = replaceDialog(s);
    auto asking = dialog2.show(context.view);
    const auto answer = co_await asking;
    co_return answer == 1;
}

// The dialog fetches the value of `progress` through a callback, and the reader or writer of the
// operation sets it. The controller is held weakly; once it is gone the dialog reads 0. Callers
// keep the result in a QPointer, since the dialog may be destroyed before they finish it.
NoncancelableProgressDialog* WorksController::_showProgress(const QString& message) {
    std::weak_ptr<WorksController> weak = weak_from_this();
    auto* dialog = new NoncancelableProgressDialog(
        S::of(context.view).hint(), message,
        [weak] {
            const auto self = weak.lock();
            return self ? self->progress : 0.0;
        },
        context.view);
    detach([dialog] { return dialog->show(); }, "progress dialog");
    return dialog;
}

void WorksController::_deleteAutoSaveFile(const QString& worksFile) {
    // A failure leaves a stale file behind, nothing worse; the project's own one is older than
    // the project now, so no start offers it. The recorded file, the one this run wrote the
    // project to, and the project's own one beside it (also when its record never reached the
    // settings) go, each with what a killed auto-save of it left.
    QStringList files{context.appConfig->autoSavePath, _autoSaveInUse};
    if (!worksFile.isEmpty()) files << autoSavePathFor(worksFile);
    for (const QString& file : files) {
        if (file.isEmpty()) continue;
        QFile::remove(file);
        QFile::remove(file + kPartSuffix);
    }
    _autoSaveInUse.clear();
}

void WorksController::_saveFailed(const QString& path, std::exception_ptr error) {
    QString reason;
    // Rethrowing is the way to find the type behind an exception_ptr. A WorksWriteError brings its
    // own reason; errorText() covers the rest.
    try {
        std::rethrow_exception(error);
    } catch (const WorksWriteError& e) {
        reason = e.reason;
    } catch (...) {
        reason = errorText(error);
    }
    const QString text = S::of(context.view).saveFailed() + QLatin1Char('\n') + QDir::toNativeSeparators(path) +
                         QLatin1Char('\n') + reason;
    _noticeLater(text, QSizeF(std::max(calcTextSize(text) + 120, 360.0), 160));
}

// --- the save prompt ----------------------------------------------------------------------

QCoro::Task<WorksController::PromptAnswer> WorksController::_savePrompt() {
    // Without changes there is nothing to lose, so the operation goes on unasked.
    if (!ChangeStack::instance().isChanged()) co_return PromptAnswer::proceed;
    const S& s = S::of(context.view);
    const MessageDialog<int> dialog3 = savePromptDialog(s);
    auto asking = dialog3.show(context.view);
    const auto answer = co_await asking;
    if (answer == 1) {
        // A save that was cancelled or failed stops the operation: going on would throw the
        // changes away that the user just asked to keep.
        auto saving = _internalSaveWorks();
        const bool saved = co_await saving;
        co_return saved ? PromptAnswer::proceed : PromptAnswer::cancel;
    }
    if (answer == 2) {
        // The user gave the changes up, so their auto-save must not be offered at the next start.
        // The files go first, while the settings still name the recorded one. An auto-save still
        // being written is made stale by the next line.
        _deleteAutoSaveFile(QString());
        supersedeAutoSaves();
        context.appConfig->autoSavePath.clear();
        co_return PromptAnswer::proceed;
    }
    co_return PromptAnswer::cancel;
}

// --- Save ---------------------------------------------------------------------------------

QCoro::Task<bool> WorksController::saveWorks() {
    const auto self = shared_from_this();
    if (!_enter(false)) co_return false;
    bool saved = false;
    try {
        auto saving = _internalSaveWorks();
        saved = co_await saving;
    } catch (...) {
        Logger::loge(QStringLiteral("save works error: ") + errorText(std::current_exception()));
        saved = false;
    }
    _leave();
    co_return saved;
}

// Does the save for saveWorks() and for the save prompt, with the slot already taken. It answers
// false when the user cancels the file dialog and on any error, and true only after the project
// has been written and the new state recorded.
QCoro::Task<bool> WorksController::_internalSaveWorks() {
    const auto self = shared_from_this();
    AppModel& app = *context.appModel;
    AppConfig& config = *context.appConfig;
    try {
        Logger::writeLog(LogLevel::info, QStringLiteral("_internalSaveWorks--filePath:") + app.worksPath());
        QString path = app.worksPath();
        // An untitled project has no path yet, so the user is asked for one, with the file name of
        // the temporary path as the proposal.
        if (path.isEmpty()) {
            FileDialogsPtr dialogs = context.fileDialogs;
            const QString title = S::of(context.view).save();
            const QString proposed = _fileName(app.worksTempPath());
            const QString filter = QStringLiteral("*.orv2");
            const QString suffix = QStringLiteral("orv2");
            auto asking = dialogs->saveFile(context.view, title, proposed, filter, suffix);
            const auto chosen = co_await asking;
            if (!chosen) co_return false;
            path = *chosen;
        }
        WorksWriter writer(context.project, context.resource);
        try {
            // A project that was opened or made as an archive is written as an archive again, so a
            // plain Save does not change its kind.
            if (app.worksArchived()) {
                auto writing = writer.archive(path);
                co_await writing;
            } else {
                auto writing = writer.write(path);
                co_await writing;
            }
        } catch (...) {
            // The project stays modified, so closing still asks, and its auto-save stays.
            _saveFailed(path, std::current_exception());
            // The message is already on its way to the user. Throwing on skips the bookkeeping
            // below, and the outer handler logs the error and ends in false.
            throw;
        }
        // Reached only after a complete write. The order matters: this call still needs the
        // recorded auto-save path, which is cleared a few lines below.
        _deleteAutoSaveFile(path);
        supersedeAutoSaves();
        app.setWorksPath(path);
        app.setWorksInfo(S::of(context.view).saveProjectSuccess(_fileName(path)));
        config.addWorks(path);
        config.autoSavePath.clear();
        // Comes last, so the present state counts as the saved one only when everything before it
        // has succeeded.
        ChangeStack::instance().mark();
        co_return true;
    } catch (...) {
        Logger::loge(QStringLiteral("internalSaveWorks error: ") + errorText(std::current_exception()));
    }
    co_return false;
}

// --- Open ---------------------------------------------------------------------------------

QCoro::Task<> WorksController::loadWorks(QString path) {
    const auto self = shared_from_this();
    // Playback is not stopped here, because a missing file leaves the open project as it is.
    // _internalReadWorks() stops it once there is something to read.
    if (!_enter(false)) co_return;
    try {
        if (!QFileInfo::exists(path)) {
            const S& s = S::of(context.view);
            const MessageDialog<int> dialog4 = missingWorksDialog(s);
            auto asking = dialog4.show(context.view);
            const auto answer = co_await asking;
            if (answer == 1) context.appConfig->removeWorks(path);
        } else {
            auto reading = _internalReadWorks(path);
            co_await reading;
        }
    } catch (...) {
        Logger::loge(QStringLiteral("read works error: ") + errorText(std::current_exception()));
    }
    _leave();
}

QCoro::Task<> WorksController::_internalReadWorks(QString path) {
    const auto self = shared_from_this();
    _stopPlayer();
    std::weak_ptr<WorksController> weak = weak_from_this();
    WorksReader reader(context.resource, context.project, [weak](double value) {
        if (const auto controller = weak.lock()) controller->progress = value;
    });
    // Asked before anything is closed or read, so cancelling leaves the open project and its
    // dialogs in place.
    auto prompt = _savePrompt();
    if (co_await prompt == PromptAnswer::cancel) co_return;

    DialogStack::of(context.view).closeAll();
    const S& s = S::of(context.view);
    QPointer<NoncancelableProgressDialog> progressDialog = _showProgress(s.project_loading());
    const auto closeProgress = [&progressDialog] {
        if (progressDialog) progressDialog->finish();
    };

    // Whether the reader began to empty the project: the history hears every step of that.
    ChangeStack& stack = ChangeStack::instance();
    auto touched = std::make_shared<bool>(false);
    // The flag is shared with the lambda and tells a read that failed before touching the project
    // from one that failed halfway. The connection is cut right after the read, so the steps below
    // do not set it.
    const auto connection = QObject::connect(&stack, &ChangeStack::changed, [touched] { *touched = true; });
    std::optional<WorksInfo> info;
    try {
        auto reading = reader.read(path);
        info = co_await reading;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        Logger::loge(QStringLiteral("load works error: ") + error);
        info.reset();
        // An exception from the reader is turned into the same shape as a failure it reports
        // itself, so one branch below handles both.
        reader.failure = WorksLoadFailure{WorksLoadFailure::Reason::damaged, 0, error};
    }
    QObject::disconnect(connection);
    // An auto-save still under way wrote the project that the reader replaced.
    if (info || *touched) supersedeAutoSaves();

    AppModel& app = *context.appModel;
    if (!info) {
        // If the reader never touched the project, the old one stays open with its path, its
        // history and its claim to auto-saves.
        closeProgress();
        if (*touched) {
            // The project is partly emptied: it must not keep the old path, or the next Save
            // would write what is left of it over the file that was open.
            app.setWorksPath(QString());
            app.setWorksArchived(false);
            stack.clearHistory();
        }
        showFailedOpen(context.view, failedOpenDialog(s, s.project_loading_failed(), path,
                                                      reader.failure.value_or(WorksLoadFailure{})));
        co_return;
    }
    if (info->type == WorksType::versionIsUnsupported) {
        closeProgress();
        showFailedOpen(context.view,
                       failedOpenDialog(s, s.project_is_unsupported(), path,
                                        reader.failure.value_or(WorksLoadFailure{WorksLoadFailure::Reason::unknownVersion, 0, QString()})));
    } else if (!info->missingFiles.isEmpty()) {
        closeProgress();
        const QString text = missingFilesText(s.materialNoExist(int(info->missingFiles.size()), QString()),
                                              info->missingFiles);
        const MessageDialog<int> dialog5 = noticeDialog(s, text, missingFilesSize(text, info->missingFiles.size()));
        // This notice is awaited, so the path, the archive flag and the history of the new project
        // are set only after the user has closed it. The slot stays taken until then.
        auto showing = dialog5.show(context.view);
        co_await showing;
    }
    if (context.viewport) {
        context.viewport->setCopiedSlice(nullptr);
        context.viewport->setEditingSlice(nullptr);
    }
    // A recovered auto-save is no project file of its own: it opens untitled and modified.
    const QString opened = _asUntitled ? QString() : info->path;
    app.setWorksPath(opened);
    app.setResourcePage(ResourcePageIndex::material);
    app.setWorksArchived(info->type == WorksType::archive);
    if (!opened.isEmpty()) context.appConfig->addWorks(opened);
    stack.clearHistory();
    if (_asUntitled && info->type != WorksType::versionIsUnsupported) {
        stack.markModified();
        _recovered = true;
    }
    if (info->type != WorksType::versionIsUnsupported && info->missingFiles.isEmpty()) {
        // The two cases excluded here have closed the progress dialog already. On a plain open it
        // stays up for settleDelay after the project is in place.
        auto settling = delay(context.settleDelay);
        co_await settling;
        closeProgress();
    }
}

// Opens an auto-save through the same path as any project. _asUntitled carries the request into
// _internalReadWorks(), and _recovered brings back whether it got as far as marking the project
// modified. The prompt there may still cancel the recovery.
QCoro::Task<bool> WorksController::recoverWorks(QString autoSave) {
    const auto self = shared_from_this();
    if (!_enter(false)) co_return false;
    _asUntitled = true;
    try {
        auto reading = _internalReadWorks(autoSave);
        co_await reading;
    } catch (...) {
        Logger::loge(QStringLiteral("read works error: ") + errorText(std::current_exception()));
    }
    _asUntitled = false;
    if (_recovered) {
        // Save proposes the project's own name, and the untitled project's auto-saves go on in
        // this same file while it lies in the temporary folder.
        QString name = QFileInfo(autoSave).fileName();
        if (name.startsWith(kAutoSavePrefix)) name = name.mid(kAutoSavePrefix.size());
        // For "~temp_film.orv2" the temporary path ends in "film.orv2", from which
        // autoSavePathFor() forms the prefixed name again.
        context.appModel->setWorksTempPath(QDir(QDir::tempPath()).filePath(name));
        // Must follow the read, since supersedeAutoSaves() clears this field on the way. With the
        // settings naming the file as well, a run that is killed now is offered the same recovery
        // at the next start.
        _autoSaveInUse = autoSave;
        context.appConfig->autoSavePath = autoSave;
    }
    _leave();
    co_return _recovered;
}

// --- New ----------------------------------------------------------------------------------

QCoro::Task<> WorksController::createWorks() {
    const auto self = shared_from_this();
    if (!_enter(true)) co_return;
    try {
        auto creating = _internalCreateWorks();
        co_await creating;
    } catch (...) {
        Logger::loge(QStringLiteral("create works error: ") + errorText(std::current_exception()));
    }
    _leave();
}

QCoro::Task<> WorksController::_internalCreateWorks() {
    const auto self = shared_from_this();
    WorksWriter writer(context.project, context.resource);
    auto prompt = _savePrompt();
    if (co_await prompt == PromptAnswer::cancel) co_return;

    FileDialogsPtr fileDialogs = context.fileDialogs;
    auto asking = CreateProjectDialog::show(context.view, *context.appConfig, fileDialogs);
    const auto chosen = co_await asking;
    if (!chosen) co_return;
    const QString path = chosen->path;
    // The dialog only names the file; an existing project there is replaced only when the user agrees.
    auto replacing = _mayReplace(path);
    // The last point at which the user can back out: the content of the open project has not been
    // touched so far, and the clearing starts below.
    if (!co_await replacing) co_return;

    ChangeStack& stack = ChangeStack::instance();
    // Collects the records of all the clears so that they enter the history as one group rather
    // than as separate steps.
    ChangeList group;
    if (context.resource) {
        for (auto& record : context.resource->clear()) group.push_back(record);
    }
    for (auto& record : context.project->clear()) group.push_back(record);
    for (auto& record : context.project->clearTrack()) group.push_back(record);
    stack.addGroup(std::move(group));

    const double width = chosen->size.width();
    const double height = chosen->size.height();
    // A chosen size such as 1920 by 1080 resets the scene to it and fixes the canvas. If either
    // side is 0 or less, the scene keeps its size and the canvas is not fixed.
    if (width > 0 && height > 0) {
        context.project->resetScene(int(std::lround(width)), int(std::lround(height)));
        context.project->canvasFixed = true;
    } else {
        context.project->canvasFixed = false;
    }
    AppModel& app = *context.appModel;
    app.setWorksPath(path);
    stack.clearHistory();

    auto writing = writer.write(path);
    co_await writing;

    // The presence of the file decides whether the project counts as created. Only then are older
    // auto-saves made stale, the settings updated and the state marked as saved.
    if (QFileInfo::exists(path)) {
        supersedeAutoSaves();
        app.setWorksInfo(S::of(context.view).saveProjectSuccess(_fileName(path)));
        app.setWorksArchived(false);
        context.appConfig->addWorks(path);
        context.appConfig->autoSavePath.clear();
        if (context.viewport) {
            context.viewport->setCopiedSlice(nullptr);
            context.viewport->setEditingSlice(nullptr); // notifies once for both
        }
        stack.mark();
    } else {
        const QString text = S::of(context.view).create_failed();
        auto notice = _notice(text);
        co_await notice;
    }
}

// --- Archive ------------------------------------------------------------------------------

QCoro::Task<> WorksController::archiveWorks() {
    const auto self = shared_from_this();
    if (!_enter(true)) co_return;
    try {
        auto archiving = _internalArchiveWorks();
        co_await archiving;
    } catch (...) {
        Logger::loge(QStringLiteral("archive works error: ") + errorText(std::current_exception()));
    }
    _leave();
}

QCoro::Task<> WorksController::_internalArchiveWorks() {
    const auto self = shared_from_this();
    std::weak_ptr<WorksController> weak = weak_from_this();
    WorksWriter writer(context.project, context.resource, [weak](double value) {
        if (const auto controller = weak.lock()) controller->progress = value;
    });
    const S& s = S::of(context.view);
    AppModel& app = *context.appModel;

    // Every material counts, whatever page filter the browser shows.
    const bool hasContent = (context.resource && !context.resource->materials.isEmpty()) || !context.project->isEmpty();
    if (!hasContent) {
        const QString text = s.empty_cant_archived();
        auto notice = _notice(text);
        co_await notice;
        co_return;
    }
    // Unlike Open and New, archiving does not offer to save: it asks the user to do it and ends.
    // So the archive is made only from a project that has a file and no unsaved changes.
    if (ChangeStack::instance().isChanged() || app.worksPath().isEmpty()) {
        const QString text = s.hintSaveProject();
        auto notice = _notice(text);
        co_await notice;
        co_return;
    }
    const QString source = app.worksPath();
    FileDialogsPtr fileDialogs = context.fileDialogs;
    auto asking = ArchiveDialog::show(context.view, *context.appConfig, source, fileDialogs);
    const auto folder = co_await asking;
    if (!folder) co_return;
    // The project file takes the name of its folder: "/home/me/film" gives
    // "/home/me/film/film.orv2".
    const QString projectFile = QDir(*folder).filePath(QFileInfo(*folder).fileName() + QStringLiteral(".orv2"));
    auto replacing = _mayReplace(projectFile);
    if (!co_await replacing) co_return;

    // mkdir() makes only the last folder of the path, so the one above it must exist. A folder
    // that is already there is used as it is.
    if (!QFileInfo(*folder).isDir() && !QDir().mkdir(*folder)) {
        throw std::runtime_error("cannot create the folder " + folder->toStdString());
    }
    QPointer<NoncancelableProgressDialog> progressDialog = _showProgress(s.project_saving());
    try {
        auto writing = writer.archive(projectFile);
        co_await writing;
    } catch (...) {
        // The user cannot close this dialog, so it has to be finished on the failure path too
        // before the error goes on to archiveWorks(), which logs it.
        if (progressDialog) progressDialog->finish();
        throw;
    }
    auto settling = delay(context.settleDelay);
    co_await settling;
    if (progressDialog) progressDialog->finish();

    // From here on the archived copy is the open project. The flag set below makes later saves
    // write it as an archive as well.
    app.setWorksPath(projectFile);
    app.setWorksInfo(s.saveProjectSuccess(_fileName(projectFile)));
    app.setWorksArchived(true);
    context.appConfig->addWorks(projectFile);
    context.showFileInExplorer(projectFile);
    ChangeStack::instance().mark();
}

// --- auto-save ----------------------------------------------------------------------------

void WorksController::supersedeAutoSaves() {
    // Makes every auto-save begun so far stale, including one that is waiting for its turn. Those
    // begun later are not affected.
    _autoSavesSuperseded = _autoSavesBegun;
    // The project it held was saved, replaced or thrown away.
    _autoSaveInUse.clear();
}

QString WorksController::recoverableAutoSave(const AppConfig& config) {
    // The recorded path wins without a comparison of times, as saving, creating and discarding
    // clear it. What follows is for a record that is missing or names no file, and it looks only
    // at the first project of the history.
    if (!config.autoSavePath.isEmpty() && QFileInfo(config.autoSavePath).isFile()) return config.autoSavePath;
    if (config.worksHistory.isEmpty()) return {};
    const QFileInfo project(config.worksHistory.first());
    if (!project.isFile()) return {};
    // Beside the project, or where its folder refused it; the newer of them.
    QString offer;
    // The project's own time is the bar to beat. With the project at 10:00, the file beside it at
    // 10:05 and the fallback at 10:03, the first is offered. An auto-save as old as the project is
    // not.
    QDateTime newest = project.lastModified();
    for (const QString& candidate : {autoSavePathFor(project.absoluteFilePath()),
                                     fallbackAutoSavePathFor(project.absoluteFilePath())}) {
        const QFileInfo autoSave(candidate);
        if (autoSave.isFile() && autoSave.lastModified() > newest) {
            newest = autoSave.lastModified();
            offer = autoSave.absoluteFilePath();
        }
    }
    return offer;
}

// recoverableAutoSave() looks only at finished names, so a part left by a killed run can be
// offered only after this has run. It must not run during an auto-save, whose live ".part" file
// looks just like a leftover.
void WorksController::settleAutoSaveParts(const AppConfig& config) {
    if (!config.autoSavePath.isEmpty()) settlePart(config.autoSavePath);
    if (!config.worksHistory.isEmpty() && QFileInfo(config.worksHistory.first()).isFile()) {
        const QString project = QFileInfo(config.worksHistory.first()).absoluteFilePath();
        settlePart(autoSavePathFor(project));
    }
    const QDir own(fallbackAutoSaveFolder());
    const QStringList parts = own.entryList({kAutoSavePrefix + QStringLiteral("*.orv2") + kPartSuffix}, QDir::Files | QDir::Hidden);
    // settlePart() expects the auto-save's name and adds the suffix itself, so the five characters
    // of ".part" are cut off here: "~temp_film.orv2.part" becomes "~temp_film.orv2".
    for (const QString& part : parts) settlePart(own.filePath(part.chopped(kPartSuffix.size())));
}

QCoro::Task<> WorksController::autoSaveWorks() {
    const auto self = shared_from_this();
    // An unchanged project has nothing to rescue, so this tick writes nothing and takes no number.
    if (!ChangeStack::instance().isChanged()) co_return;
    const quint64 serial = ++_autoSavesBegun;
    const auto stale = [serial] { return serial <= _autoSavesSuperseded; };

    // One at a time: two auto-saves of one project would write the same temporary file.
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    // Forms a chain without a list: the second auto-save waits for the first, the third for the
    // second. The exchange happens before any await, so two callers cannot pick the same
    // predecessor.
    QFuture<void> before = std::exchange(_lastAutoSave, ended->future());
    // Finishes the promise on each way out, the early returns included, because the next auto-save
    // may be waiting for it.
    struct End {
        std::shared_ptr<QPromise<void>> promise;
        ~End() { promise->finish(); }
    } end{ended};
    // The first auto-save of the run finds a default-constructed future, which is not valid and
    // must not be waited for.
    if (before.isValid() && !before.isFinished()) {
        co_await before;
    }
    // While this one waited, a save, an open or a discard may have made it pointless. Nothing has
    // been written yet, so there is nothing to remove.
    if (stale()) co_return;

    qDebug() << "ready to auto save";
    QString part;
    try {
        AppModel& app = *context.appModel;
        // An untitled project goes by its temporary path, which supplies the name of its
        // auto-save.
        const QString worksFile = app.worksPath().isEmpty() ? app.worksTempPath() : app.worksPath();
        QString path = autoSavePathFor(worksFile);
        part = path + kPartSuffix;
        WorksWriter writer(context.project, context.resource);
        // The project is turned into bytes here, before the worker starts. The worker gets only
        // copies of the name and the bytes, so editing can go on while the disk is busy.
        const QByteArray bytes = writer.writeToBytes();
        QFuture<QString> writing = QtConcurrent::run([part, bytes] { return writeWholeFile(part, bytes); });
        const QString error = co_await writing;
        if (!error.isEmpty()) {
            // The folder refuses the file (read-only, full, gone): the edits go to the program's
            // own folder instead, recorded and offered like any auto-save.
            QFile::remove(part);
            const QString refused = part;
            path = fallbackAutoSavePathFor(worksFile);
            part = path + kPartSuffix;
            QFuture<QString> fallback = QtConcurrent::run([part, bytes] {
                // The program's own folder may not exist yet. The result is not tested, because a
                // missing folder makes the write fail and report why.
                QDir().mkpath(QFileInfo(part).absolutePath());
                return writeWholeFile(part, bytes);
            });
            const QString second = co_await fallback;
            if (!second.isEmpty()) {
                // Both places failed, so both reasons go into one message for the log. The handler
                // below ends the auto-save, and the remaining part is removed after it.
                throw std::runtime_error("cannot write " + refused.toStdString() + ": " + error.toStdString() + "; nor " +
                                         part.toStdString() + ": " + second.toStdString());
            }
            qDebug() << "autoSaveWorks:" << refused << "refused (" << error << "), written to" << part;
        }
        if (autoSaveStep) {
            auto pausing = autoSaveStep(AutoSaveStep::written);
            co_await pausing;
        }
        // The project may have been saved or replaced during the write; the part then holds an
        // outdated state and goes. The settings have not been touched yet.
        if (stale()) {
            QFile::remove(part);
            co_return;
        }

        AppConfig& config = *context.appConfig;
        // Recorded and flushed before the rename on purpose: if the program is killed in between,
        // settleAutoSaveParts() finds the ".part" file through this path at the next start.
        config.autoSavePath = path;
        auto flushing = config.flush();
        co_await flushing;
        if (autoSaveStep) {
            auto pausing = autoSaveStep(AutoSaveStep::recorded);
            co_await pausing;
        }
        // Asked again because the flush gave other operations another chance to run.
        if (stale()) {
            QFile::remove(part);
            co_return;
        }
        // Nothing is awaited from the test above to the rename: no Save can come in between.
        std::error_code renameError;
        std::filesystem::rename(std::filesystem::path(part.toStdU16String()), std::filesystem::path(path.toStdU16String()),
                                renameError);
        if (renameError) throw std::runtime_error("cannot rename " + part.toStdString() + ": " + renameError.message());
        // The part now bears its final name. The empty string tells the clean-up at the end that
        // nothing is left to remove.
        part.clear();
        // The project's earlier auto-save elsewhere (the folder refused or took it again, or a
        // recovered file) is older than this one and no start offers it any more.
        if (!_autoSaveInUse.isEmpty() && _autoSaveInUse != path) {
            QFile::remove(_autoSaveInUse);
            QFile::remove(_autoSaveInUse + kPartSuffix);
        }
        _autoSaveInUse = path;
        app.setWorksInfo(S::of(context.view).autoProjectSuccess(_fileName(path)));
        qDebug() << "autoSaveWorks path= " << path;
    } catch (...) {
        qDebug() << "autoSaveWorks error:" << errorText(std::current_exception());
    }
    // Reached with a name only after an exception, so a failed auto-save leaves no half-written
    // file for a later start to judge.
    if (!part.isEmpty()) QFile::remove(part);
}

} // namespace tressel
