/*
 * Runs Qt file dialogs as coroutines and decides which folder they start in. Each method creates a
 * QFileDialog over the main window, stores its selection through a signal, waits for it to finish
 * and returns the selection only if it was accepted. Opening media and saving a project take their
 * start folder from the process-wide folder store and write back to it after a choice; the folder
 * chooser starts where its caller says.
 */
#include "tressel/ui/widget/dialog/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <memory>

#include "tressel/ui/widget/dialog/dialog_stack.h"

namespace tressel {

namespace {

struct Folders {
    // Asked again at each opening, so the answer follows the project that is open at that moment.
    // May be unset.
    std::function<QString()> openProject;
    // Keyed by the integer value of DialogFolders::Dialog.
    QHash<int, QString> lastUsed;
};
Folders& folders() {
    static Folders kept;
    return kept;
}

} // namespace

void DialogFolders::setOpenProject(std::function<QString()> path) { folders().openProject = std::move(path); }

QString DialogFolders::startFolder(Dialog dialog) {
    // Calling an empty std::function would throw, hence the test first.
    const QString project = folders().openProject ? folders().openProject() : QString();
    if (!project.isEmpty()) {
        const QString folder = QFileInfo(project).absolutePath();
        // If the project's folder has since been removed, the search goes on with the last used
        // one.
        if (QFileInfo(folder).isDir()) return folder;
    }
    const QString last = folders().lastUsed.value(int(dialog));
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    return QDir::homePath();
}

// For a file its parent is kept: "/a/b/clip.mp4" gives "/a/b". A file that does not exist yet is
// treated the same way, and an empty path leaves the earlier entry alone.
void DialogFolders::remember(Dialog dialog, const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo chosen(path);
    folders().lastUsed.insert(int(dialog), chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath());
}

void DialogFolders::reset() { folders() = Folders{}; }

namespace {

// Opens `dialog` over the main window of `parent` and hands back the one file it selected.
QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog* dialog) {
    // Captured before the dialog goes: it is deleted once it finished.
    auto chosen = std::make_shared<std::optional<QString>>();
    // The lambda and the coroutine share this value, so it outlives the dialog.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& path) { *chosen = path; });
    auto showing = openDialog(dialog);
    const int code = co_await showing;
    // A cancelled dialog and an accepted one without a path look the same to the caller.
    if (code != QDialog::Accepted || !*chosen || (*chosen)->isEmpty()) co_return std::nullopt;
    co_return *chosen;
}

} // namespace

QCoro::Task<QStringList> QtFileDialogs::openFiles(QWidget* parent, QStringList filters) {
    auto* dialog = new QFileDialog(DialogStack::mainWindowOf(parent), QString(),
                                   DialogFolders::startFolder(DialogFolders::Dialog::importMedia));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(filters);
    // first() must not be called on an empty list.
    if (!filters.isEmpty()) dialog->selectNameFilter(filters.first());
    // Several paths are collected here, which is why runFileDialog(), made for one, is not used.
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen](const QStringList& paths) { *chosen = paths; });
    auto showing = openDialog(dialog);
    const int code = co_await showing;
    if (code != QDialog::Accepted) co_return QStringList();
    // The first path alone decides the folder to remember.
    if (!chosen->isEmpty()) DialogFolders::remember(DialogFolders::Dialog::importMedia, chosen->first());
    co_return *chosen;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QWidget* parent, QString title, QString fileName,
                                                            QString filter, QString defaultSuffix) {
    auto* dialog = new QFileDialog(DialogStack::mainWindowOf(parent), title,
                                   DialogFolders::startFolder(DialogFolders::Dialog::saveProject));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    // Without it a name typed without the extension would be saved as a file that Open,
    // which goes by the extension, could never read again.
    dialog->setDefaultSuffix(defaultSuffix);
    dialog->selectFile(fileName);
    auto running = runFileDialog(dialog);
    std::optional<QString> chosen = co_await running;
    // Cancelling does not change the remembered folder.
    if (chosen) DialogFolders::remember(DialogFolders::Dialog::saveProject, *chosen);
    co_return chosen;
}

// Remembers nothing itself; keeping the chosen folder is left to the caller.
QCoro::Task<std::optional<QString>> QtFileDialogs::chooseFolder(QWidget* parent, QString startFolder) {
    auto* dialog = new QFileDialog(DialogStack::mainWindowOf(parent), QString(), startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    auto running = runFileDialog(dialog);
    std::optional<QString> chosen = co_await running;
    co_return chosen;
}

} // namespace tressel
