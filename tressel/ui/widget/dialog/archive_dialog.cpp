/*
 * Lets the user choose the folder and name for an archive of the project and hands back the joined
 * path. The constructor fills the folder from the configuration and the name from the given time.
 * The archive button runs the name and folder checks shared with the new-project dialog, then
 * reports the path through onArchive and closes with code 1. show() wraps this for callers: it
 * collects the reported path and turns any other code into an empty result.
 */
#include "tressel/ui/widget/dialog/archive_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "tressel/app_config/app_config.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/dialog/create_project_dialog.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, int pixelSize = 12, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::uiFont(pixelSize, weight));
    return label;
}

QLineEdit* textField(bool readOnly, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(readOnly);
    field->setFont(style::uiFont(12));
    field->setFixedHeight(26);
    return field;
}

} // namespace

QString ArchiveDialog::defaultName(const QDateTime& time) {
    // A time of 14:05 ends the name in "_14-05". A colon there would be refused by
    // checkTargetName. The name stops at minutes, so two dialogs opened within the same minute
    // propose the same one.
    return QStringLiteral("Dorvane-") + time.toString(QStringLiteral("yyyyMMdd_HH-mm"));
}

ArchiveDialog::ArchiveDialog(AppConfig& config, const QString& sourcePath, FileDialogsPtr fileDialogs,
                             QWidget* parent, const QDateTime& now)
    : FramedDialog(QSize(542, 272), parent), _config(config), _fileDialogs(std::move(fileDialogs)) {
    const S& s = S::of(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 16);
    layout->setSpacing(8);

    auto* titleBar = new DialogTitleBar(s.sourceArchive(), 30, 10, 6, true, this);
    // Code 0 is what show() maps to no result.
    connect(titleBar, &DialogTitleBar::closeRequested, this, [this] { done(0); });
    layout->addWidget(titleBar);

    auto* heading = textLabel(s.sourceArchive(), this, 18, QFont::Bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* rows = new QGridLayout();
    rows->setContentsMargins(30, 0, 30, 0);
    rows->addWidget(textLabel(s.source_file(), this), 0, 0);
    _sourceField = textField(true, this);
    _sourceField->setText(sourcePath);
    rows->addWidget(_sourceField, 0, 1, 1, 2);
    rows->addWidget(textLabel(s.exportDir(), this), 1, 0);
    // Read-only, so the user changes the folder through the picker and cannot type one.
    _dirController = textField(true, this);
    rows->addWidget(_dirController, 1, 1);
    _choose = new DialogButton(s.choose(), this);
    connect(_choose, &QPushButton::clicked, this, [this] { detach([this] { return _selectOutputDir(); }, "folder dialog"); });
    rows->addWidget(_choose, 1, 2);
    rows->addWidget(textLabel(s.exportName(), this), 2, 0);
    _nameController = textField(false, this);
    rows->addWidget(_nameController, 2, 1, 1, 2);
    layout->addLayout(rows);

    auto* note = textLabel(s.archiveDescrib(), this);
    note->setStyleSheet(QStringLiteral("color: #999999"));
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);

    _archive = new DialogButton(s.archive(), this);
    connect(_archive, &QPushButton::clicked, this, [this] { _doArchive(); });
    layout->addWidget(_archive, 0, Qt::AlignHCenter);

    // Has to come after the fields are created, since it writes into _dirController.
    initDir();
    _nameController->setText(defaultName(now));
}

void ArchiveDialog::initDir() {
    // The remembered folder is not tested here; if it has vanished meanwhile, _doArchive reports
    // that.
    _dirController->setText(_config.archiveDir.isEmpty() ? defaultProjectFolder() : _config.archiveDir);
}

void ArchiveDialog::_doArchive() {
    const S& s = S::of(this);
    // A failed check leaves the dialog open with the typed values, so the user can correct them
    // and try again.
    if (const auto message = checkTargetName(s, _nameController->text(), _dirController->text())) {
        const MessageDialog<int> dialog{QSizeF(300, 140), s.hint(), *message, {{s.confirm(), 1}}};
        QPointer<ArchiveDialog> self(this);
        // The message is shown after this method has returned, so the lambda holds its own copy of
        // it. `self` turns null if this dialog is destroyed first.
        detach([dialog, self] { return dialog.show(self); }, "message dialog");
        return;
    }
    const QString folder = QDir(_dirController->text()).filePath(_nameController->text());
    // The path is reported before done(1), because show() reads it as soon as the closing lets it
    // resume.
    if (onArchive) onArchive(folder);
    done(1);
}

QCoro::Task<> ArchiveDialog::_selectOutputDir() {
    QPointer<ArchiveDialog> self(this);
    const QString current = _dirController->text();
    // A folder that no longer exists would be a useless starting point, so the picker then opens
    // in the default folder.
    const QString start = QFileInfo(current).isDir() ? current : defaultProjectFolder();
    FileDialogsPtr dialogs = _fileDialogs;
    auto choosing = dialogs->chooseFolder(this, start);
    const auto chosen = co_await choosing;
    // The dialog may have been destroyed during the wait, so `self` is tested before any member is
    // used. A cancelled choice leaves both the field and the configuration as they were.
    if (!self || !chosen) co_return;
    _dirController->setText(*chosen);
    _config.archiveDir = *chosen;
}

QCoro::Task<std::optional<QString>> ArchiveDialog::show(QWidget* parent, AppConfig& config, const QString& sourcePath,
                                                        FileDialogsPtr fileDialogs) {
    auto* view = new ArchiveDialog(config, sourcePath, std::move(fileDialogs), parent);
    // Shared by the callback and this coroutine. After the await only this and the code are used,
    // never `view`.
    auto result = std::make_shared<std::optional<QString>>();
    view->onArchive = [result](const QString& folder) { *result = folder; };
    auto showing = openDialog(view);
    const int code = co_await showing;
    if (code != 1) co_return std::nullopt;
    co_return *result;
}

} // namespace tressel
