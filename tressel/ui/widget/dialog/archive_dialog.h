#pragma once
// ArchiveDialog: the folder and name under which the open project is archived.
//
// Opened by Archive; closes with the archive folder (the export folder joined with the export
// name) once both pass the same checks as a new project's, or with nothing through its close
// button. The folder picked with "Choose" is remembered in AppConfig::archiveDir. UI thread only.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"

class QLineEdit;

namespace tressel {

class AppConfig;

class ArchiveDialog : public FramedDialog {
    Q_OBJECT
public:
    // Shows the dialog over the window of `parent` and completes when it closes.
    static QCoro::Task<std::optional<QString>> show(QWidget* parent, AppConfig& config, const QString& sourcePath,
                                                    FileDialogsPtr fileDialogs);

    // `sourcePath` is the open project's file, shown for reference.
    ArchiveDialog(AppConfig& config, const QString& sourcePath, FileDialogsPtr fileDialogs, QWidget* parent,
                  const QDateTime& now = QDateTime::currentDateTime());

    // "Dorvane-yyyyMMdd_HH-mm".
    static QString defaultName(const QDateTime& time);

    // "archive": the checks, then closing with the archive folder.
    void _doArchive();
    // "Choose".
    QCoro::Task<> _selectOutputDir();

    // Hears the archive folder just before the dialog closes with it.
    std::function<void(const QString&)> onArchive;

    QLineEdit* sourceField() const { return _sourceField; }
    QLineEdit* dirField() const { return _dirController; }
    QLineEdit* nameField() const { return _nameController; }
    DialogButton* chooseButton() const { return _choose; }
    DialogButton* archiveButton() const { return _archive; }

private:
    void initDir();

    AppConfig& _config;
    FileDialogsPtr _fileDialogs;
    QLineEdit* _sourceField;
    QLineEdit* _dirController;
    QLineEdit* _nameController;
    DialogButton* _choose;
    DialogButton* _archive;
};

} // namespace tressel
