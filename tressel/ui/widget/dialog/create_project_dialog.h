#pragma once
// CreateProjectDialog: the name, folder and canvas size of a new project.
//
// Opened by New; closes with a CreateProjectInfo once the name and folder pass their checks,
// or with nothing through its close button or "Cancel". A failed check shows its message over
// the dialog, which stays open with all its values. The folder picked with "Explorer" is
// remembered in AppConfig::createDir. The checks are shared with ArchiveDialog. UI thread only.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"

class QLineEdit;

namespace tressel {

class AppConfig;
class CustomSpinBox;
class S;
template <typename T>
class CustomComboBox;
template <typename T>
class StyledRadioButton;

struct CreateProjectInfo {
    QSizeF size{0, 0}; // 0 x 0: the first picture dropped into the project decides the canvas
    QString path; // the new project file
};

// True when `text` holds one of * / | : < > ? " and backslash.
bool containsSpecialCharacters(const QString& text);

// The checks of a target name in a folder, in their order: a name that cannot name a file
// (a special character, or empty, "." or ".."), a missing folder, a folder that cannot be
// written to. The message of the first that fails, or nothing when all pass.
std::optional<QString> checkTargetName(const S& s, const QString& name, const QString& folder);
// Writes a uniquely named file into `folder`, checks it is there and deletes it again; a file
// that cannot be written or deleted fails the test. No existing file is ever touched.
bool canWriteInFolder(const QString& folder);
// The folder the folder fields fall back to (the parent of the documents folder).
QString defaultProjectFolder();

class CreateProjectDialog : public FramedDialog {
    Q_OBJECT
public:
    // Shows the dialog over the window of `parent` and completes when it closes.
    static QCoro::Task<std::optional<CreateProjectInfo>> show(QWidget* parent, AppConfig& config,
                                                              FileDialogsPtr fileDialogs);

    CreateProjectDialog(AppConfig& config, FileDialogsPtr fileDialogs, QWidget* parent,
                        const QDateTime& now = QDateTime::currentDateTime());

    static const QList<QSizeF>& presetSizes();
    // "dorv_yyyyMMdd_HHmmss".
    static QString defaultName(const QDateTime& time);

    // "Create": the checks, then closing with the result.
    void _create();
    // "Explorer".
    QCoro::Task<> _selectOutputDir();
    // What tapping a size choice does.
    void setSizeMode(int mode);

    // The result "Create" gives for the present choices.
    CreateProjectInfo currentInfo() const;
    const std::optional<CreateProjectInfo>& result() const { return _result; }
    // Hears the result just before the dialog closes with it.
    std::function<void(const CreateProjectInfo&)> onCreated;

    QLineEdit* nameField() const { return _nameController; }
    QLineEdit* dirField() const { return _dirController; }
    DialogButton* explorerButton() const { return _explorer; }
    DialogButton* createButton() const { return _createButton; }
    DialogButton* cancelButton() const { return _cancelButton; }
    CustomComboBox<QSizeF>* presetBox() const { return _presetBox; }
    CustomSpinBox* widthBox() const { return _widthBox; }
    CustomSpinBox* heightBox() const { return _heightBox; }
    StyledRadioButton<int>* sizeRadio(int mode) const { return _radios[mode]; }
    int sizeMode() const { return _sizeMode; }
    int presetIndex() const { return _presetIndex; }
    int customWidth() const { return _customWidth; }
    int customHeight() const { return _customHeight; }

private:
    void initDir();
    void _updateChoices();

    AppConfig& _config;
    FileDialogsPtr _fileDialogs;
    QLineEdit* _nameController;
    QLineEdit* _dirController;
    int _sizeMode = 0;
    int _presetIndex = 0;
    int _customWidth = 1920;
    int _customHeight = 1080;
    DialogButton* _explorer;
    DialogButton* _createButton;
    DialogButton* _cancelButton;
    StyledRadioButton<int>* _radios[3];
    CustomComboBox<QSizeF>* _presetBox;
    CustomSpinBox* _widthBox;
    CustomSpinBox* _heightBox;
    std::optional<CreateProjectInfo> _result;
};

} // namespace tressel
