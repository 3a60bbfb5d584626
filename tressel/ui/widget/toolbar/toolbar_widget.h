#pragma once
// ToolbarWidget: the edit toolbar between the preview and the timeline: auto-align, undo, redo,
// split, dub, edit, subtitle template, clear, the timeline zoom and export.
//
// It keeps no data of its own: every control shows and acts on the open project, the undo
// history of the user-interface thread, the timeline's view state and the settings. When it is
// made it copies the snapping and waveform settings into the timeline's view state. While a
// recording runs it ends it as soon as no microphone is left.
//
// What the toolbar needs of playback, recording, the editing operations, the material list and
// export comes in through ToolbarServices, so the main window decides how each is done. Every
// control updates in place when the history, the project or the view state notifies. UI thread
// only.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/dialog/setting_dialog.h"
#include "tressel/undo/change.h"

class QLabel;

namespace tressel {

class AppConfig;
class AppModel;
class CustomCheckBox;
class CustomSlider;
class ToolbarButton;
class TrackViewportModel;

struct ToolbarServices {
    // The project's playback and recording controller.
    std::function<bool()> isPlaying;
    std::function<bool()> isRecording;
    std::function<bool()> isStarting;                  // a start of playback or recording is under way
    std::function<void(bool)> setRecordRequested;      // a playback start that completes meanwhile stops again
    std::function<QCoro::Task<>()> stop;               // not awaited by the toolbar
    std::function<QCoro::Task<bool>(QString device, EditSlicePtr slice)> startRecord;
    // A recording slice for the file, starting at the given time, 1 ms long, not pending.
    std::function<EditSlicePtr(const QString& path, std::int64_t start)> makeRecordSlice;
    // Marks the recording slice as present until its file has been read.
    std::function<void(const EditSlicePtr& slice)> markPending;
    // The host's current audio input devices.
    std::function<QList<AudioDeviceInfo>()> inputDevices;
    // Editing operations of the project (records only).
    std::function<ChangeList()> splitCurrentSlice;
    std::function<ChangeList()> clear;
    // The template record of the material list.
    std::function<QCoro::Task<ChangePtr>(QString label, QString family, double size, QColor color, bool bold,
                                         bool italic, bool underline, bool strikeout)>
        addSubtitle;
    // The export settings dialog over `parent` and, when confirmed, the export itself.
    std::function<QCoro::Task<>(QSize canvas, QWidget* parent)> openExport;
    // The folder recordings are written to (made when missing): "Tressel" in the home folder.
    QString recordFolder;

    // Stops, splits and clears through the project and lists the devices of
    // AudioDeviceEnumerator; everything else does nothing until given.
    static ToolbarServices forProject(const EditProjectPtr& project);
};

class ToolbarWidget : public QWidget {
    Q_OBJECT
public:
    ToolbarWidget(EditProjectPtr project, TrackViewportModel& viewport, AppConfig& config, AppModel& appModel,
                  ToolbarServices services, QWidget* parent = nullptr);
    ~ToolbarWidget() override;

    // The enable rules.
    static bool canSplit(const EditProject& project);
    static bool canEdit(const EditProject& project);
    // The first audio track (in the project's track order) all of whose slices end at or
    // before the play position; null when none has room.
    static EditTrackPtr recordTrack(const EditProject& project);
    // "Tressel" in the home folder.
    static QString defaultRecordFolder();

    void _setAutoAlign(bool on);
    void _onSplitPress();
    void _onRecordPressed();
    QCoro::Task<> _startRecord();
    void _onEditPress();
    void _onSubtitlePressed();
    QCoro::Task<> _createSubtitle(QString label, QString family, double size, QColor color, bool bold, bool italic,
                                  bool underline, bool strikeout);
    void _onClearPress();
    void _onExportPressed();

    CustomCheckBox* autoAlignSwitch() const { return _autoAlign; }
    ToolbarButton* undoButton() const { return _undo; }
    ToolbarButton* redoButton() const { return _redo; }
    ToolbarButton* splitButton() const { return _split; }
    ToolbarButton* dubButton() const { return _dub; }
    ToolbarButton* editButton() const { return _edit; }
    ToolbarButton* subtitleButton() const { return _subtitle; }
    ToolbarButton* clearButton() const { return _clear; }
    ToolbarButton* exportButton() const { return _export; }
    CustomSlider* scaleSlider() const { return _scale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onUndoStackChanged();
    void _onShouldUpdate();
    // Split and edit, from the selection and the play position.
    void _updateSliceButtons();
    void _onViewportChanged();
    void _showNoMicrophone();

    EditProjectPtr _editProject;
    TrackViewportModel& _viewport;
    AppConfig& _config;
    AppModel& _appModel;
    ToolbarServices _services;

    CustomCheckBox* _autoAlign = nullptr;
    ToolbarButton* _undo = nullptr;
    ToolbarButton* _redo = nullptr;
    ToolbarButton* _split = nullptr;
    ToolbarButton* _dub = nullptr;
    ToolbarButton* _edit = nullptr;
    ToolbarButton* _subtitle = nullptr;
    ToolbarButton* _clear = nullptr;
    ToolbarButton* _export = nullptr;
    CustomSlider* _scale = nullptr;
    bool _noMicShown = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// One button of the toolbar: its icon (the disabled icon while disabled) and label; or, with an
// empty label, a bare 20 x 20 icon button. The export button is drawn blue with rounded ends.
class ToolbarButton : public QWidget {
    Q_OBJECT
public:
    enum class Kind { labelled, icon, accent };

    ToolbarButton(Kind kind, QString icon, QString disabledIcon, QString label, std::function<void()> action,
                  QWidget* parent);

    // A button without an action is disabled.
    void setAction(std::function<void()> action);
    bool isActive() const { return bool(_action); }
    const QString& label() const { return _label; }
    // The asset path shown now.
    QString shownIcon() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind _kind;
    QString _icon, _disabledIcon, _label;
    std::function<void()> _action;
    bool _hovered = false;
};

} // namespace tressel
