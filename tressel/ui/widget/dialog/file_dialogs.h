#pragma once
// FileDialogs: the system's open-files, save-file and folder dialogs as the project operations
// and the material import use them.
//
// The operations and their dialogs ask through this interface, so tests can answer in place
// of a user. QtFileDialogs is the program's own: window-modal QFileDialogs opened with open()
// over the main window and awaited, never exec(). UI thread only.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tressel {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // A path to save to, or nothing when cancelled. `fileName` is proposed in the name field;
    // `filter` is both the label and the pattern of the one file type offered. A name typed
    // without an extension receives `defaultSuffix` (without its dot).
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title, QString fileName,
                                                         QString filter, QString defaultSuffix) = 0;
    // A chosen folder, or nothing when cancelled. Opens at `startFolder`.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString startFolder) = 0;
    // Existing files chosen together, none when cancelled. `filters` are Qt name filters
    // ("Label(*.a *.b)"), offered in their order with the first one selected.
    virtual QCoro::Task<QStringList> openFiles(QWidget* parent, QStringList filters) = 0;
};

using FileDialogsPtr = std::shared_ptr<FileDialogs>;

// The folders the program's own file dialogs open in: the folder of the open project when
// there is one, else the folder the same dialog was last used in during this run, else the
// user's home; never the folder the program happened to be started from.
class DialogFolders {
public:
    enum class Dialog { openProject, saveProject, importMedia };

    // Where the open project is (empty while untitled); start-up hands in the application's.
    static void setOpenProject(std::function<QString()> path);
    static QString startFolder(Dialog dialog);
    // The dialog chose `path` (a file or a folder): its folder is where it opens next.
    static void remember(Dialog dialog, const QString& path);
    // Forgets the folders of this run and the open project (tests).
    static void reset();
};

class QtFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title, QString fileName, QString filter,
                                                 QString defaultSuffix) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString startFolder) override;
    // Qt's own dialog, not the desktop's: it matches the patterns in any case ("CLIP.MP4").
    QCoro::Task<QStringList> openFiles(QWidget* parent, QStringList filters) override;
};

} // namespace tressel
