#pragma once
// ExportVideoDialog: the settings of one export (frame rate, folder, name and container, and in
// the "Advanced" section the output size, the video bit rate and the playback speed).
//
// Export checks the name and the folder, closes the dialog and hands the settings to the
// caller's callback; the caller turns them into the export's options. The choices the user made
// are kept for the rest of the run and shown again at the next opening, except the speed and the
// size, which start at 1.0 and the project size every time. A click beside the dialog does not
// close it. UI thread only.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tressel {

class AppConfig;
class CustomSpinBox;
template <typename T>
class CoustomDropDownMenu;
template <typename T>
class StyledRadioButton;

struct VideoSize {
    int width = 0;
    int height = 0;
    // "1920 x 1080".
    QString text() const { return QString::number(width) + QStringLiteral(" x ") + QString::number(height); }
    bool operator==(const VideoSize&) const = default;
};
inline QString toDropDownText(const VideoSize& size) { return size.text(); }

// What Export hands to the caller.
struct ExportSettings {
    VideoSize size;
    QString path;          // folder + "/" + name + container
    int frameRate = 30;
    int bitRate = 0;       // kilobits per second; 0 for a preset
    int keyFrameInterval = 1;
    double speed = 1.0;
};

// The choices kept from one opening to the next for the whole run.
struct ExportVideoChoices {
    bool advancedOpen = false;
    int frameRate = 30;
    QString container;     // empty until chosen: ".mp4"
    int sizeChoice = 1;    // 1: from the list, 2: custom
    int customWidth = 1280;
    int customHeight = 720;
    int bitRateChoice = 0; // 0: preset, 1: custom
    int preset = 0;        // 0 recommend, 1 size minimum, 2 quality first
    int customBitRate = 2000;
};

class ExportVideoDialog : public FramedDialog {
    Q_OBJECT
public:
    using OnExport = std::function<void(const ExportSettings&)>;

    enum class TargetCheck { Ok, BadName, NoFolder, NotWritable };

    // The folder button asks `fileDialogs` (the program's awaited Qt dialogs when none is given).
    ExportVideoDialog(QSizeF projectSize, AppConfig& config, OnExport onExport, QWidget* parent,
                      FileDialogsPtr fileDialogs = nullptr);
    ~ExportVideoDialog() override;

    static ExportVideoChoices& kept();

    // The project size first, then the presets without the one equal to it.
    static QList<VideoSize> sizeList(VideoSize projectSize);
    // "export_" + yyyyMMddHHmmss.
    static QString defaultName(const QDateTime& now);
    // The parent of the user's documents folder.
    static QString defaultFolder();
    static TargetCheck checkTarget(const QString& name, const QString& folder);
    static const QStringList& frameRateEntries();
    static const QStringList& speedEntries();
    static const QStringList& containerEntries();
    QStringList presetEntries() const;

    // The settings Export would hand over now.
    ExportSettings settings() const;

    // Changes, as the controls report them.
    void _selectFrameRate(const QString& entry);
    void _selectContainer(const QString& entry);
    void _selectSpeed(const QString& entry);
    void _selectSize(const VideoSize& size);
    void _selectPreset(const QString& entry);
    void _setSizeChoice(int choice);
    void _setBitRateChoice(int choice);
    void _typeCustomWidth(int value);
    void _finishCustomWidth(int value);
    void _typeCustomHeight(int value);
    void _finishCustomHeight(int value);
    void _setCustomBitRate(int value);
    void _toggleAdvanced();
    // Asks for the folder, starting in the shown one; the dialog may be closed meanwhile.
    QCoro::Task<> _selectOutputDir();
    // Checks, shows a hint and stays open, or closes and calls the callback; true when exported.
    QCoro::Task<bool> _doExportVideo();

    QString name() const;
    void setName(const QString& name);
    QString folder() const;
    void setFolderText(const QString& folder);
    const QList<VideoSize>& sizes() const { return _sizes; }
    VideoSize selectedSize() const { return _selectedSize; }
    double speed() const { return _speed; }
    QString shownFrameRate() const;
    QWidget* advancedSection() const { return _advanced; }
    QWidget* folderButton() const { return _folderButton; }
    CustomSpinBox* widthBox() const { return _widthBox; }
    CustomSpinBox* heightBox() const { return _heightBox; }
    CustomSpinBox* bitRateBox() const { return _bitRateBox; }
    CoustomDropDownMenu<QString>* frameRateBox() const { return _frameRateBox; }
    CoustomDropDownMenu<QString>* containerBox() const { return _containerBox; }
    CoustomDropDownMenu<QString>* speedBox() const { return _speedBox; }
    CoustomDropDownMenu<VideoSize>* sizeBox() const { return _sizeBox; }
    CoustomDropDownMenu<QString>* presetBox() const { return _presetBox; }

private:
    void _refresh();
    QSize _dialogSize() const;

    AppConfig& _config;
    OnExport _onExport;
    FileDialogsPtr _fileDialogs;
    VideoSize _projectSize;
    QList<VideoSize> _sizes;
    VideoSize _selectedSize;
    double _speed = 1.0;

    QLineEdit* _nameField = nullptr;
    QLineEdit* _folderField = nullptr;
    QWidget* _folderButton = nullptr;
    QWidget* _advanced = nullptr;
    QLabel* _advanceArrow = nullptr;
    CoustomDropDownMenu<QString>* _frameRateBox = nullptr;
    CoustomDropDownMenu<QString>* _containerBox = nullptr;
    CoustomDropDownMenu<QString>* _speedBox = nullptr;
    CoustomDropDownMenu<VideoSize>* _sizeBox = nullptr;
    CoustomDropDownMenu<QString>* _presetBox = nullptr;
    StyledRadioButton<int>* _sizeListRadio = nullptr;
    StyledRadioButton<int>* _sizeCustomRadio = nullptr;
    StyledRadioButton<int>* _presetRadio = nullptr;
    StyledRadioButton<int>* _bitRateRadio = nullptr;
    CustomSpinBox* _widthBox = nullptr;
    CustomSpinBox* _heightBox = nullptr;
    CustomSpinBox* _bitRateBox = nullptr;
};

} // namespace tressel
