#pragma once
// MenubarWidget: the strip at the top of the main window: New, Open, Save, Archive, Export and
// the Settings drop-down on the left, the project's title in the middle.
//
// The project operations run through a WorksController made for this view, one per press,
// without waiting; they report their own failures. Export stops playback, refuses an empty
// project with a hint and otherwise hands the canvas size to the export flow, which shows the
// export settings and runs the export. The Settings button opens a drop-down over the whole
// window (settings, help, follow, version, About); a click on one of its rows runs the row and
// closes it, a click anywhere else only closes it.
//
// The title follows AppModel: the status text while one is shown, else the project file's name
// without its extension, else the untitled name. Everything the bar asks of the system (file
// dialogs, the browser, the application information, the device list) comes in through
// MenubarServices, so tests answer in place of a user. UI thread only.
#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "tressel/controller/works_controller.h"
#include "tressel/ui/widget/dialog/about_dialog.h"
#include "tressel/ui/widget/dialog/export_video_dialog.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"
#include "tressel/ui/widget/dialog/setting_dialog.h"

class QLabel;

namespace sorbel {
class Sorbel;
}

namespace tressel {

class OverlayEntry;
struct OutputContext;
struct OutputOption;
struct RootModels;

struct MenubarServices {
    // The save and folder dialogs of the project operations and the export settings.
    FileDialogsPtr fileDialogs;
    // The open dialog of Open: one existing ".orv2" or ".orv" file, nothing when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* owner)> openProjectFile;
    // Shows a file in the file manager (the host's when empty).
    std::function<void(const QString&)> showFileInExplorer;
    // The application information, channel id and browser of the About and version dialogs;
    // its openUrl also opens the help page.
    AboutServices about;
    // The microphone list of the settings dialog.
    DeviceFeed devices;
    // The service client whose proxy choice the settings dialog changes (the process's when null).
    sorbel::Sorbel* client = nullptr;
    // In place of the bar's own export flow (the export settings over `parent`, then the
    // export), when given.
    std::function<QCoro::Task<>(QSize canvas, QWidget* parent)> openExport;

    // The system's dialogs, browser, devices, service client and folder picker.
    static MenubarServices platform();
};

// The system's open dialog for a project file: filter "*.orv2 *.orv", existing files only.
QCoro::Task<std::optional<QString>> openProjectFileDialog(QWidget* owner);

// A flat text button of the bar: black 12-pixel text, at least 54 x 32, a 1-pixel frame while
// the pointer is over it and a filled ground while it is pressed.
class MenubarButton : public QAbstractButton {
    Q_OBJECT
public:
    MenubarButton(const QString& label, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hovered() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hovered = false;
};

class MenubarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 24;
    // Where the help row and the follow dialog lead.
    static QUrl helpPage();
    static QString followLink();

    MenubarWidget(RootModels& models, MenubarServices services, QWidget* parent = nullptr);
    ~MenubarWidget() override;

    // The context of this view's project operations and of its exports.
    WorksContext worksContext();
    OutputContext outputContext();

    // The export's options from the settings dialog's: the size rounded to whole pixels
    // (halves away from zero), and the project's duration at that moment.
    static OutputOption outputOptionOf(const ExportSettings& settings, std::int64_t durationMs);

    void _onCreatePressed();
    void _onOpenPressed();
    void _onSavePressed();
    void _onArchivePressed();
    void _onExportPressed();
    void _onSettingPressed();

    // Export for a non-empty project: the export settings over `parent` for a canvas of
    // `canvas`, and when the user confirms, _export. Completes when the settings dialog closed.
    // The edit toolbar's export runs the same flow.
    QCoro::Task<> runExportFlow(QSize canvas, QWidget* parent);
    // One export with these settings on a new OutputController, not waited for.
    void _export(const ExportSettings& settings);

    QCoro::Task<> _showSettingDialog();
    QCoro::Task<> _showVersionDialog();
    QCoro::Task<> _showAboutUsDialog();
    QCoro::Task<> _showQRCodeDialog();

    // The top-left corner of the Settings button in window coordinates, and its size.
    QPoint _getWidgetPosition() const;
    QSize _getWidgetSize() const;

    // The drop-down's rows: their count, a row's label and running a row (which closes the
    // drop-down); the hovered row, -1 for none.
    static constexpr int kRowCount = 5;
    QString rowLabel(int index) const;
    void _onRowPressed(int index);
    void _setHoveredRow(int index);
    int hoveredRow() const { return _hoveredRow; }
    // The open drop-down, null while closed.
    OverlayEntry* dropDown() const { return _dropDown; }
    QWidget* dropDownList() const;
    QWidget* dropDownRow(int index) const;
    void closeDropDown();

    QString titleText() const;
    QLabel* titleLabel() const { return _title; }
    MenubarButton* newButton() const { return _new; }
    MenubarButton* openButton() const { return _open; }
    MenubarButton* saveButton() const { return _save; }
    MenubarButton* archiveButton() const { return _archive; }
    MenubarButton* exportButton() const { return _exportButton; }
    MenubarButton* settingsButton() const { return _settings; }
    MenubarServices& services() { return _services; }

private:
    MenubarButton* _buildMenuButton(const QString& label, void (MenubarWidget::*action)());
    QWidget* _buildMemuItem(int index, QWidget* parent);
    void _refreshTitle();
    void _refreshRows();

    RootModels& _models;
    MenubarServices _services;
    QLabel* _title = nullptr;
    MenubarButton* _new = nullptr;
    MenubarButton* _open = nullptr;
    MenubarButton* _save = nullptr;
    MenubarButton* _archive = nullptr;
    MenubarButton* _exportButton = nullptr;
    MenubarButton* _settings = nullptr;
    QPointer<OverlayEntry> _dropDown;
    int _hoveredRow = -1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tressel
